#pragma once

#include "listen/Measurement.h"
#include "sound/InputChoice.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Listener;
class ListenView;
class ProblemBanner;
class PulseSampleSource;
class QAction;
class QActionGroup;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class SettingsModel;

// The listening mode of the main window: the "Luisteren" menu with its
// switch, "Neem toonhoogte over" and the "Invoer" menu of the sound server's
// sources, and the dock that shows the measurement. While listening, the key
// the tuner chooses is the target the pipe is measured against instead of a
// tone that sounds. The capture and the meter are made the first time they
// are needed, so a window that never listens opens no recording.
// Threading: the user-interface thread only.
class ListenController : public QObject {
    Q_OBJECT
public:
    // Adds its menu and dock to window; settings must outlive it.
    ListenController(QMainWindow& window, SettingsModel& settings);
    ~ListenController() override;

    bool Active() const;
    // The frequency of the chosen key, 0 for none. While listening it becomes
    // the target, and true says the tone must not sound.
    bool TakeKey(double hz);
    // The target the listener measures against; 0 when not listening or no key is chosen.
    double Target() const;

    // Sets a' through the window's own path for editing it; false (after a beep) when A is locked.
    std::function<bool(double a)> ApplyA;

    // Switches listening on or off, stored as the Listen setting.
    void SetActive(bool on);
    // "Neem toonhoogte over": a' such that the target key equals the pipe heard.
    void TakeOver();
    // "Luisteren" and "Neem toonhoogte over", for the windows whose keys they should also answer.
    QList<QAction*> KeyActions() const;

signals:
    // Listening was switched: the window sounds or aims at the chosen key anew.
    void Switched(bool on);
    void MeasurementChanged(const Measurement& m);

private:
    void EnsureListener();
    void SourcesListed(const std::vector<PulseCapture::Source>& sources);
    void ChooseInput(const std::string& name);
    // Starts recording from the source the choice resolves to, where that is another.
    void FollowChoice();
    void FillInputMenu();
    void ShowProblem();
    // Asks for a key while there is no target; also clears what a take-over said.
    void ShowKeyNote();
    void ShowDock(bool shown);
    // Neither maximised nor full screen: the window's size is the controller's to change.
    bool WindowFree() const;
    // The window grows by the view while it is docked and shrinks by it again, so
    // that the manual keeps its size; floated, the view takes no room from it.
    void FitWindow(bool docked);

    QMainWindow& Window;
    SettingsModel& Settings;
    std::unique_ptr<PulseSampleSource> Source;
    std::unique_ptr<Listener> Hearing;
    InputChoice Choice;
    bool Listed = false;
    double KeyHz = 0.0;
    int GrownBy = 0;

    QMenu* Menu;
    QAction* ListenAction;
    QAction* TakeOverAction;
    QMenu* InputMenu;
    QActionGroup* InputGroup;
    QDockWidget* Dock;
    ListenView* View;
    ProblemBanner* Problem;
    QLabel* Note;
};
