#pragma once

#include "app/Main.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QString>

#include <memory>

class ListenController;
class ListenView;
class PanelBar;
class QAction;
class QLabel;
class QMenu;

// The real main window on the offscreen screen, with messages and the tone
// recorded, driven only through its controls as the tuner drives it.
struct ListenWindow {
    RecordingMessageSink Messages;
    RecordingSoundPlayer Player;
    std::unique_ptr<Main> W;

    ListenWindow();
    ~ListenWindow();

    ListenController& Controller() const;
    ListenView& View() const;
    QAction& Action(const char* name) const;
    QMenu& Menu(const char* name) const;
    QLabel& Label(const char* name) const;
    // The text of a panel of the status bar, by its name ("ToneOn", "A").
    QString Panel(const char* name) const;
    // A click on the middle of key (0 is C) of the manual.
    void ClickKey(int key, Qt::MouseButton button = Qt::LeftButton);
    // The colour the manual is drawn in at the middle of key.
    QRgb KeyColour(int key) const;
    // Keys typed while the manual has the keyboard focus.
    void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // Ctrl+L, the shortcut of "Luisteren".
    void ToggleListening();

private:
    // The middle of key in the manual's client area.
    QPoint KeyCentre(int key) const;
};

// Writes "key=value" lines into the test's settings file before a window reads them.
void StoreSettings(const QByteArray& lines);
// What the settings file holds for key; "(none)" when nothing.
QString Stored(const char* key);
