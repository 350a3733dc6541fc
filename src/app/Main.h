#pragma once

#include "audio/Waveforms.h"
#include "keys/KeyCommands.h"
#include "model/SettingsModel.h"
#include "model/TemperamentModel.h"
#include "pitch/Footages.h"
#include "pitch/PitchListener.h"
#include "pitch/PitchModel.h"
#include "scala/Temperament.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class Analyse;
class BigView;
class DecimalUpDown;
class Keyboard;
class KeyboardPanel;
class ListenController;
class PanelBar;
class QAction;
class QLineEdit;
class QMenu;
class QTimer;
class TickSlider;
class Userscale;
class WaveAudio;

// The main window: the manual, the two bars of settings, the two sliders and
// the menus; it holds the settings in force and the records that do the work,
// and stores every change the moment it is made.
// Threading: user-interface thread only.
class Main : public QMainWindow, private PitchListener {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The open dialog of the Systeem panel; returns the chosen path or an empty
    // text. Tests replace it.
    std::function<QString()> OpenSysteem;

    // The models in force, for reading.
    const SettingsModel& Model() const { return Settings; }
    const TemperamentModel& Temperaments() const { return Scales; }
    const PitchModel& PitchState() const { return Pitch; }
    const Keyboard& Keys() const { return *Kb; }
    const WaveAudio& Audio() const { return *Wave; }

private:
    void SetCaption();
    void ComputeFreqs() { Pitch.ComputeFreqs(); }
    void GetMaxKey() { Pitch.GetMaxKey(); }
    void GotoKey(int KeyNo) { Pitch.GotoKey(KeyNo); }
    void InvalidateKey(int KeyNo) override;
    void Main_Resize();
    void timer1_Tick();

    void statusBar1_PanelClick(int panel, Qt::MouseButton button, int clicks);
    void statusBar2_PanelClick(int panel, Qt::MouseButton button, int clicks);
    void Analyse_Click();
    void SysEdit_Click();
    void Paneel_MouseMove(QPoint position);
    // The editor changed the temperament: it is in force from now on.
    void User_TemperamentChanged(const Temperament& temperament);

    // The records, created once and kept to the end.
    std::unique_ptr<WaveAudio> Wave;
    std::unique_ptr<Keyboard> Kb;
    // The pitch state: AValue, TValue, HValue, PValue, SRateValue, GolfvormIndex,
    // RankFactor, dScale, KeyOn, MaxKey and Compass.
    PitchModel Pitch;
    int TimerCounter = 50;
    int Vol = 0;
    QPointer<Analyse> Anal;
    QPointer<Userscale> User;

    // Controls, named as the window's layout names them.
    QMenuBar* mainMenu1;
    QAction* Analysis;
    QAction* Sysedit;
    QMenu* menuItem2;
    QAction* Beeld_Toolbar;
    QAction* Beeld_Statusbar;
    QAction* Beeld_Volume;
    QAction* Beeld_Calibreren;
    QMenu* StatusbarContextMenu;
    QAction* ShowMenu;
    QAction* ShowToolbar;
    QAction* ShowStatusbar;
    QAction* ShowVolume;
    QAction* ShowCalibrate;
    QAction* LockSystem;
    QAction* LockA;
    QAction* LockTemp;
    QAction* LockHum;
    QAction* LockPress;
    QAction* LockBits;
    QAction* LockChannels;
    QAction* LockSamplerate;
    QAction* LockWaveform;
    QAction* LockRankfactor;
    PanelBar* statusBar1;
    PanelBar* statusBar2;
    DecimalUpDown* AUpDown;
    DecimalUpDown* TUpDown;
    DecimalUpDown* HUpDown;
    DecimalUpDown* PUpDown;
    TickSlider* Volume;
    TickSlider* Calibrate;
    KeyboardPanel* Paneel;
    QLineEdit* Dummy;
    QTimer* timer1;

    // Panels of statusBar1, then of statusBar2, by index.
    int Systeem, A, T, H, P, Bits, MS, Samplerate, Golfvorm, Voet, ToneOn;
    int Fluit, Prestant, Holpijp, Regaal, Vt16, Vt8, Vt4, Vt223, Vt2, Vt135, Vt113, Vt1;

signals:
    // The temperament in force changed; an open analysis window follows it.
    void TemperamentInForce(const Temperament& temperament);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AUpDown_ValueChanged();
    void TUpDown_ValueChanged();
    void HUpDown_ValueChanged();
    void PUpDown_ValueChanged();
    void Volume_ValueChanged();
    void Calibrate_ValueChanged();
    void ShowMenu_Click();
    void ShowToolbar_Click();
    void ShowStatusbar_Click();
    void Beeld_Volume_Click();
    void Beeld_Calibreren_Click();
    void Paneel_MouseDown(Qt::MouseButton button, QPoint position);
    void Paneel_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    void InitializeComponent();
    void MyInit();
    void InvalidateKeyboard() override;
    // Hands the sounding key and the playable keys to the manual.
    void ShowKeys();
    void SetToneText(const char* text) override;
    void PlayTone(double Freq, int KeyNo) override;
    void StopTone() override;
    void ClimateIgnored() override;
    void ShowSoundState();

    // True, after a beep, when the setting is locked.
    bool Locked(SettingsTable::Setting id);
    void ShowLocks();
    // The panel of the setting shows the value in force.
    void ShowSetting(SettingsTable::Setting id);
    void ShowUpDown(DecimalUpDown* upDown);
    void PlaceUpDowns();
    // The ratios in force reach the pitches; the Systeem panel shows the temperament.
    void ShowTemperament(const Temperament& temperament);
    // An open analysis window takes the ratios in force and is drawn again.
    void UpdateAnalysis();
    // The editor takes the temperament in force: ratios, description, name and path.
    void FillEditor();
    void ToggleView(QWidget* element, QAction* contextItem, QAction* menuItem, uint32_t bit);
    void SetCalibrateFromA();
    static void LoadUpDown(DecimalUpDown* upDown, double value);
    void UpDownChanged(SettingsTable::Setting id);

    SettingsModel Settings;
    // The temperament in force; its ratios are also in Pitch.dScale.
    TemperamentModel Scales;
    // The keyboard scheme, and the large display it also works from.
    KeyCommands KeyScheme;
    BigView* Big;
    // By setting: its panel of statusBar1 (-1: none), its pop-up field and its lock item.
    std::array<int, SettingsTable::Count> Panels;
    std::array<DecimalUpDown*, SettingsTable::Count> UpDowns{};
    std::array<QAction*, SettingsTable::Count> LockItems{};
    // The tool-bar panels by waveform index and by footage, 16' first.
    std::array<int, Waveforms::Count> WaveformPanels;
    std::array<int, Footages::Count> FootagePanels;
    ListenController* Listening = nullptr;
};
