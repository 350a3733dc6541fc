#include "app/Main.h"

#include "analysis/Analyse.h"
#include "audio/WaveAudio.h"
#include "audio/Waveforms.h"
#include "beatsview/BeatsView.h"
#include "bigview/BigView.h"
#include "celeste/CelesteBanner.h"
#include "celeste/CelesteDialog.h"
#include "editor/Userscale.h"
#include "help/ShortcutsWindow.h"
#include "keyboard/Keyboard.h"
#include "listenview/ListenController.h"
#include "platform/Messages.h"
#include "scala/ScalaPath.h"
#include "sound/Sound.h"
#include "sound/SoundPlayer.h"
#include "text/PlainNumber.h"
#include "widgets/DecimalUpDown.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/LanguageMenu.h"
#include "widgets/PanelBar.h"
#include "widgets/ProblemBanner.h"
#include "widgets/TickSlider.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const char* const ToneOnToolTip = QT_TRANSLATE_NOOP("Main", "Toon en frekwentie");

QAction* checkItem(QMenu* menu, const QString& text, bool checked)
{
    QAction* item = menu->addAction(text);
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

}

Main::Main(QWidget* parent)
    : QMainWindow(parent),
      Wave(WaveAudio::Create()),
      Kb(std::make_unique<Keyboard>()),
      Pitch(Kb.get(), this),
      Settings(Pitch, *Wave)
{
    OpenSysteem = [this] {
        return QFileDialog::getOpenFileName(this, tr("Systeem"), ScalaPath::ScaleFolder() + "/Evenredig.scl",
                                            tr("Scl bestanden (*.scl)"));
    };
    Pitch.KeyOn = Keyboard::NoKey;
    InitializeComponent();
    MyInit();
}

Main::~Main()
{
    // The tone ends with the program.
    Sound::sndPlaySoundA(nullptr, 0, 0);
    delete Anal;
    delete User;
    delete Beats;
}

void Main::InitializeComponent()
{
    setObjectName("Main");
    setWindowTitle("Velmo 8.0 (Linux)");
    setCursor(Qt::PointingHandCursor);
    // The small sans-serif face the panel widths were made for.
    QFont face("Arial");
    face.setPointSizeF(8.25);
    setFont(face);

    mainMenu1 = menuBar();
    mainMenu1->setCursor(Qt::ArrowCursor);
    Analysis = mainMenu1->addAction(tr("&Analyse"));
    Sysedit = mainMenu1->addAction(tr("&Editor"));
    Zwevingen = mainMenu1->addAction(tr("&Zwevingen"));
    Zwevingen->setObjectName("Zwevingen");
    CelesteItem = mainMenu1->addAction(tr("&Celeste..."));
    CelesteItem->setObjectName("Celeste");
    menuItem2 = mainMenu1->addMenu(tr("&Beeld"));
    Beeld_Toolbar = checkItem(menuItem2, tr("&Toolbar"), true);
    Beeld_Statusbar = checkItem(menuItem2, tr("&Statusbar"), true);
    Beeld_Volume = checkItem(menuItem2, tr("&Volume"), true);
    Beeld_Calibreren = checkItem(menuItem2, tr("&Calibreren"), true);
    menuItem2->addSeparator();
    Big = new BigView(this);
    QAction* bigItem = menuItem2->addAction(tr("&Groot beeld"));
    bigItem->setCheckable(true);
    connect(bigItem, &QAction::toggled, Big, &QWidget::setVisible);
    connect(Big, &BigView::Showing, bigItem, &QAction::setChecked);
    QAction* fullScreen =
        menuItem2->addAction(tr("Groot beeld, &hele scherm"), KeyCommands::KeyOf(KeyCommands::Action::BigView), Big,
                             &BigView::ToggleFullScreen);
    menuItem2->addMenu(new LanguageMenu(this));
    QAction* shortcutsItem =
        mainMenu1->addMenu(tr("&Help"))
            ->addAction(tr("&Sneltoetsen"), KeyCommands::KeyOf(KeyCommands::Action::Shortcuts), this, [this] {
                auto* shortcuts = findChild<ShortcutsWindow*>();
                if (!shortcuts)
                    shortcuts = new ShortcutsWindow(this);
                shortcuts->show();
                shortcuts->raise();
                shortcuts->activateWindow();
            });
    // The keys work with the menu bar hidden and from the big view too.
    addActions({fullScreen, shortcutsItem});
    Big->addActions({fullScreen, shortcutsItem});
    Big->installEventFilter(this);

    StatusbarContextMenu = new QMenu(this);
    ShowMenu = checkItem(StatusbarContextMenu, tr("&Hoofdmenu"), true);
    ShowToolbar = checkItem(StatusbarContextMenu, tr("&Toolbar"), true);
    ShowStatusbar = checkItem(StatusbarContextMenu, tr("&Statusbar"), true);
    ShowVolume = checkItem(StatusbarContextMenu, tr("Vol&ume"), true);
    ShowCalibrate = checkItem(StatusbarContextMenu, tr("&Calibreren"), true);
    StatusbarContextMenu->addSeparator();
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        if (row.LockText)
            LockItems[row.Id] =
                checkItem(StatusbarContextMenu, QCoreApplication::translate("SettingsTable", row.LockText), false);
    LockSystem = LockItems[SettingsTable::System], LockA = LockItems[SettingsTable::A];
    LockTemp = LockItems[SettingsTable::T], LockHum = LockItems[SettingsTable::H];
    LockPress = LockItems[SettingsTable::P], LockBits = LockItems[SettingsTable::Bits];
    LockChannels = LockItems[SettingsTable::Chan], LockSamplerate = LockItems[SettingsTable::Srate];
    LockWaveform = LockItems[SettingsTable::Wave], LockRankfactor = LockItems[SettingsTable::Rank];

    auto* client = new QWidget(this);
    client->setToolTip(tr("Klik links op een toets\nKlik rechts voor toon uit."));
    setCentralWidget(client);

    statusBar2 = new PanelBar(client);
    statusBar2->setToolTip(tr("Klik rechts voor meeer opties"));
    const auto tool = [this](const char* name, const QString& text, const QString& tip) {
        return statusBar2->AddPanel(name, text, tip, 0, Qt::AlignHCenter, PanelBar::Raised);
    };
    for (std::size_t i = 0; i < Waveforms::Count; ++i) {
        const char* name = Waveforms::Rows[i].Name;
        const QString text = QCoreApplication::translate("Waveforms", name);
        WaveformPanels[i] = tool(name, text, tr("Zet Stemregister op %1").arg(text));
    }
    for (std::size_t i = 0; i < Footages::Count; ++i)
        FootagePanels[i] = tool(Footages::Rows[i].Panel, QString::fromUtf8(Footages::Rows[i].Caption),
                                QCoreApplication::translate("Footages", Footages::Rows[i].ToolTip));
    Fluit = WaveformPanels[0], Prestant = WaveformPanels[1], Holpijp = WaveformPanels[2], Regaal = WaveformPanels[3];
    Vt16 = FootagePanels[0], Vt8 = FootagePanels[1], Vt4 = FootagePanels[2], Vt223 = FootagePanels[3];
    Vt2 = FootagePanels[4], Vt135 = FootagePanels[5], Vt113 = FootagePanels[6], Vt1 = FootagePanels[7];

    statusBar1 = new PanelBar(client);
    statusBar1->setToolTip(tr("Klik rechts voor meeer opties"));
    statusBar1->SetSizeGrip(true);
    const auto status = [this](const char* name, const QString& text, const QString& tip, int width,
                               Qt::Alignment alignment = Qt::AlignHCenter) {
        return statusBar1->AddPanel(name, text, tip, width, alignment);
    };
    Systeem = status("Systeem", tr("Systeem"), tr("Systeem (Temperament)"), 100, Qt::AlignLeft);
    A = status("A", tr("A"), tr("A=...Hz"), 52);
    T = status("T", tr("Temp"), tr("Omgevingstemperatuur in °C."), 52);
    H = status("H", tr("RV"), tr("Relatieve luchtvochtigheid"), 52);
    P = status("P", tr("Luchtdruk"), tr("Luchtdruk in hPa"), 52);
    Bits = status("Bits", tr("Bits"), tr("Bits per sample"), 0);
    MS = status("MS", tr("MS"), tr("Mono / Stereo"), 0);
    Samplerate = status("Samplerate", tr("Samplerate"), tr("Samples per seconde"), 0);
    Golfvorm = status("Golfvorm", tr("Golfvorm"), tr("Soort register"), 0);
    Voet = status("Voet", tr("Voet"), tr("Voetmaat"), 0);
    ToneOn = status("ToneOn", "", tr(ToneOnToolTip), 100);
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        Panels[row.Id] = row.Panel ? statusBar1->PanelIndex(row.Panel) : -1;

    Volume = new TickSlider(0, 16, 1, 4, 1, QSlider::TicksRight, 8, client);
    Volume->setToolTip(tr("Volume"));
    Calibrate = new TickSlider(4300, 4500, 1, 1, 10, QSlider::TicksLeft, 4400, client);
    Calibrate->setToolTip(tr("Calibreren (A = ...)"));
    for (TickSlider* slider : {Volume, Calibrate}) {
        slider->setFixedWidth(45);
        slider->setFocusPolicy(Qt::NoFocus);
        slider->setAutoFillBackground(true);
        slider->setCursor(Qt::ArrowCursor);
    }

    Paneel = new KeyboardPanel(Kb.get(), client);
    Paneel->setToolTip(tr("Paneeltip"));
    // The form is black wherever the manual shows through, its border included.
    QPalette black = Paneel->palette();
    black.setColor(QPalette::Window, Qt::black);
    Paneel->setPalette(black);
    Paneel->setAutoFillBackground(true);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Volume);
    middle->addWidget(Paneel, 1);
    middle->addWidget(Calibrate);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(statusBar2);
    CelesteBar = new CelesteBanner(client);
    connect(&Settings, &SettingsModel::Changed, CelesteBar, [this] {
        CelesteBar->ShowCeleste(Settings.CelesteText());
        Big->SetCeleste(Settings.CelesteText());
    });
    column->addWidget(CelesteBar);
    column->addLayout(middle, 1);
    auto* soundProblem = new ProblemBanner("SoundProblem", client);
    SoundPlayer* player = Sound::Player();
    const auto showSoundProblem = [soundProblem, player] {
        soundProblem->ShowProblem(QString::fromStdString(player->Problem()));
    };
    connect(player, &SoundPlayer::ProblemChanged, soundProblem, showSoundProblem);
    showSoundProblem();
    auto* settingsProblem = new ProblemBanner("SettingsProblem", client);
    connect(&Settings, &SettingsModel::ProblemChanged, settingsProblem,
            [this, settingsProblem] { settingsProblem->ShowProblem(Settings.Problem()); });
    settingsProblem->ShowProblem(Settings.Problem());
    column->addWidget(soundProblem);
    column->addWidget(settingsProblem);
    column->addWidget(statusBar1);

    // Dummy lies behind the manual and only holds the keyboard focus for it.
    Dummy = new QLineEdit(client);
    Dummy->setGeometry(304, 104, 48, 20);
    Dummy->lower();
    Dummy->installEventFilter(this);
    // The Menu key would open its Undo/Cut/Paste menu over the manual.
    Dummy->setContextMenuPolicy(Qt::PreventContextMenu);

    for (const SettingsTable::Row& row : SettingsTable::Rows) {
        if (row.Step == 0)
            continue;
        auto* upDown = new DecimalUpDown(row.Minimum, row.Maximum, row.Step, row.Decimals, row.Default, client);
        UpDowns[row.Id] = upDown;
        upDown->setCursor(Qt::ArrowCursor);
        upDown->raise();
        // Typing keeps the field open as a change of value does.
        connect(upDown, &DecimalUpDown::Typed, this, [this] { TimerCounter = 50; });
    }
    AUpDown = UpDowns[SettingsTable::A], TUpDown = UpDowns[SettingsTable::T];
    HUpDown = UpDowns[SettingsTable::H], PUpDown = UpDowns[SettingsTable::P];
    connect(AUpDown, &QDoubleSpinBox::valueChanged, this, &Main::AUpDown_ValueChanged);
    connect(TUpDown, &QDoubleSpinBox::valueChanged, this, &Main::TUpDown_ValueChanged);
    connect(HUpDown, &QDoubleSpinBox::valueChanged, this, &Main::HUpDown_ValueChanged);
    connect(PUpDown, &QDoubleSpinBox::valueChanged, this, &Main::PUpDown_ValueChanged);

    timer1 = new QTimer(this);
    timer1->setInterval(100);

    for (QWidget* w : std::initializer_list<QWidget*>{statusBar1, statusBar2, Volume, Calibrate}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { StatusbarContextMenu->popup(w->mapToGlobal(at)); });
    }
    connect(statusBar1, &PanelBar::PanelClicked, this, &Main::statusBar1_PanelClick);
    connect(statusBar2, &PanelBar::PanelClicked, this, &Main::statusBar2_PanelClick);
    connect(statusBar1, &PanelBar::PanelsMoved, this, &Main::PlaceUpDowns);
    connect(Volume, &TickSlider::ValueChanged, this, &Main::Volume_ValueChanged);
    // A volume changed in the desktop's mixer moves the slider without being sent back.
    connect(Sound::Player(), &SoundPlayer::VolumeChanged, this, [this] {
        const QSignalBlocker quiet(Volume);
        Volume->setValue(Vol = Wave->waveOutGetVolume16());
    });
    connect(Calibrate, &TickSlider::ValueChanged, this, &Main::Calibrate_ValueChanged);
    connect(ShowMenu, &QAction::triggered, this, &Main::ShowMenu_Click);
    for (QAction* item : {ShowToolbar, Beeld_Toolbar})
        connect(item, &QAction::triggered, this, &Main::ShowToolbar_Click);
    for (QAction* item : {ShowStatusbar, Beeld_Statusbar})
        connect(item, &QAction::triggered, this, &Main::ShowStatusbar_Click);
    for (QAction* item : {ShowVolume, Beeld_Volume})
        connect(item, &QAction::triggered, this, &Main::Beeld_Volume_Click);
    for (QAction* item : {ShowCalibrate, Beeld_Calibreren})
        connect(item, &QAction::triggered, this, &Main::Beeld_Calibreren_Click);
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        if (QAction* item = LockItems[row.Id])
            connect(item, &QAction::triggered, this, [this, id = row.Id] {
                Settings.ToggleLock(id);
                ShowLocks();
            });
    connect(&Settings, &SettingsModel::Changed, this, &Main::ShowSetting);
    connect(&Settings, &SettingsModel::Warning, this, [](const QString& text, const QString& caption) {
        Messages::MessageBoxA(text.toUtf8().constData(), caption.toUtf8().constData(), Messages::StyleExclamation);
    });
    connect(&Scales, &TemperamentModel::Changed, this, &Main::ShowTemperament);
    connect(&Scales, &TemperamentModel::LoadFailed, this, [](const QString& text, const QString& caption) {
        Messages::MessageBoxA(text.toUtf8().constData(), caption.toUtf8().constData(), Messages::StyleOk);
    });
    connect(Analysis, &QAction::triggered, this, &Main::Analyse_Click);
    connect(Sysedit, &QAction::triggered, this, &Main::SysEdit_Click);
    connect(Zwevingen, &QAction::triggered, this, &Main::Zwevingen_Click);
    connect(CelesteItem, &QAction::triggered, this, &Main::Celeste_Click);
    connect(Paneel, &KeyboardPanel::MouseDown, this, &Main::Paneel_MouseDown);
    connect(Paneel, &KeyboardPanel::MouseMove, this, &Main::Paneel_MouseMove);
    connect(Paneel, &KeyboardPanel::ClientResized, this, &Main::Main_Resize);
    connect(timer1, &QTimer::timeout, this, &Main::timer1_Tick);

    // The parts by the names the layout gives them, so that they can be found.
    // clang-format off
    const std::pair<QObject*, const char*> names[] = {
        {mainMenu1, "mainMenu1"}, {Analysis, "Analysis"}, {Sysedit, "Sysedit"}, {menuItem2, "menuItem2"},
        {Beeld_Toolbar, "Beeld_Toolbar"}, {Beeld_Statusbar, "Beeld_Statusbar"}, {Beeld_Volume, "Beeld_Volume"},
        {Beeld_Calibreren, "Beeld_Calibreren"}, {StatusbarContextMenu, "StatusbarContextMenu"},
        {ShowMenu, "ShowMenu"}, {ShowToolbar, "ShowToolbar"}, {ShowStatusbar, "ShowStatusbar"},
        {ShowVolume, "ShowVolume"}, {ShowCalibrate, "ShowCalibrate"}, {LockSystem, "LockSystem"}, {LockA, "LockA"},
        {LockTemp, "LockTemp"}, {LockHum, "LockHum"}, {LockPress, "LockPress"}, {LockBits, "LockBits"},
        {LockChannels, "LockChannels"}, {LockSamplerate, "LockSamplerate"}, {LockWaveform, "LockWaveform"},
        {LockRankfactor, "LockRankfactor"}, {statusBar1, "statusBar1"}, {statusBar2, "statusBar2"},
        {AUpDown, "AUpDown"}, {TUpDown, "TUpDown"}, {HUpDown, "HUpDown"}, {PUpDown, "PUpDown"}, {Volume, "Volume"},
        {Calibrate, "Calibrate"}, {Paneel, "Paneel"}, {Dummy, "Dummy"}, {timer1, "timer1"}};
    // clang-format on
    for (const auto& [part, name] : names)
        part->setObjectName(QLatin1String(name));

    resize(896, 266 + mainMenu1->sizeHint().height());

    Listening = new ListenController(*this, Settings);
    Big->addActions(Listening->KeyActions());
    Listening->ApplyA = [this](double a) {
        if (Locked(SettingsTable::A))
            return false;
        AUpDown->setRange(std::min(AUpDown->minimum(), a), std::max(AUpDown->maximum(), a));
        AUpDown->setValue(a);
        return true;
    };
    connect(Listening, &ListenController::Switched, this, [this] { GotoKey(Pitch.KeyOn); });
    connect(Listening, &ListenController::MeasurementChanged, Big, &BigView::SetMeasurement);
    connect(Listening, &ListenController::Switched, Big, [this](bool on) {
        if (!on)
            Big->ClearMeasurement();
    });
    if (Listening->Active())
        Big->SetMeasurement({});  // listening from the start, nothing heard yet
}

void Main::LoadUpDown(DecimalUpDown* upDown, double value)
{
    // A stored value beyond the field's range is still the value in force:
    // widen the range so the field shows it rather than changing it.
    upDown->setRange(std::min(upDown->minimum(), value), std::max(upDown->maximum(), value));
    const QSignalBlocker quiet(upDown);
    upDown->setValue(value);
}

void Main::MyInit()
{
    Pitch.Compass = 56;
    Kb->Compass = Pitch.Compass;

    Settings.LoadLocks();
    ShowLocks();

    // After a fall-back the caption stays as laid out.
    if (Scales.LoadStored(Settings.StoredSystem()))
        SetCaption();

    // A stored value that would leave keys without a usable pitch gives way to its default.
    Settings.LoadPitchSettings();
    for (SettingsTable::Setting id : {SettingsTable::A, SettingsTable::T, SettingsTable::H, SettingsTable::P}) {
        LoadUpDown(UpDowns[id], Settings.Value(id));
        ShowSetting(id);
    }
    Settings.LoadFormat();
    Settings.LoadTuningAids();
    ShowSetting(SettingsTable::Rank);

    Pitch.KeyOn = Keyboard::NoKey;
    ShowKeys();
    TimerCounter = 50;
    Kb->set_Names();

    Settings.LoadViews();
    if (!Settings.Shows(SettingsModel::ViewMenu)) {
        mainMenu1->hide();
        ShowMenu->setChecked(false);
    }
    if (!Settings.Shows(SettingsModel::ViewToolbar)) {
        statusBar2->hide();
        ShowToolbar->setChecked(false);
        Beeld_Toolbar->setChecked(false);
    }
    if (!Settings.Shows(SettingsModel::ViewStatusbar)) {
        statusBar1->hide();
        ShowStatusbar->setChecked(false);
        Beeld_Statusbar->setChecked(false);
    }
    Vol = Wave->waveOutGetVolume16();
    {
        const QSignalBlocker quiet(Volume);
        Volume->setValue(Vol);
    }
    if (!Settings.Shows(SettingsModel::ViewVolume)) {
        Volume->hide();
        ShowVolume->setChecked(false);
        Beeld_Volume->setChecked(false);
    }
    SetCalibrateFromA();
    if (!Settings.Shows(SettingsModel::ViewCalibrate)) {
        Calibrate->hide();
        ShowCalibrate->setChecked(false);
        Beeld_Calibreren->setChecked(false);
    }

    ComputeFreqs();
    // Showing the window is left to the caller, as for any widget.
    Main_Resize();
    TimerCounter = 1;
    timer1->start();
    PlaceUpDowns();
}

void Main::ShowTemperament(const Temperament& temperament)
{
    std::memcpy(Pitch.dScale, temperament.Ratios, sizeof Pitch.dScale);
    statusBar1->SetToolTip(Systeem, Scales.PanelToolTip());
    statusBar1->SetText(Systeem, Scales.PanelText());
    Big->SetTemperament(Scales.PanelText());
}

void Main::FillEditor()
{
    User->SetTemperament(Scales.InForce());
}

void Main::UpdateAnalysis()
{
    emit TemperamentInForce(Scales.InForce());
}

void Main::SetCaption()
{
    setWindowTitle(Scales.Caption());
}

void Main::SetCalibrateFromA()
{
    // A pitch beyond the slider's range rests its handle at the end; a click
    // still steps from the pitch itself.
    const QSignalBlocker quiet(Calibrate);
    Calibrate->SetValue(int(std::lround(Pitch.AValue * 10.0)));
}

void Main::PlaceUpDowns()
{
    // The up-downs lie exactly over their panels of the status bar.
    const std::pair<DecimalUpDown*, int> places[] = {{AUpDown, A}, {TUpDown, T}, {HUpDown, H}, {PUpDown, P}};
    for (const auto& [upDown, panel] : places)
        upDown->setGeometry(statusBar1->PanelRect(panel).translated(statusBar1->pos()));
}

void Main::Main_Resize()
{
    Kb->set_Origin(0, 0);
    const QRect client = Paneel->ClientRect();
    Kb->set_Rectangle(10, 10, client.width() - 20, client.height() - 20);
    Kb->comp_Coords();
    Paneel->update();
    PlaceUpDowns();
}

bool Main::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &Main::PlaceUpDowns);
    return QMainWindow::event(event);
}

void Main::User_TemperamentChanged(const Temperament& temperament)
{
    Scales.Take(temperament);
    SetCaption();
    // The sounding key goes on at its new pitch.
    ComputeFreqs();
    UpdateAnalysis();
}

void Main::timer1_Tick()
{
    if (--TimerCounter > 0)
        return;
    for (DecimalUpDown* upDown : {AUpDown, TUpDown, HUpDown, PUpDown})
        upDown->hide();
    timer1->stop();
    TimerCounter = 50;
    // Back to the manual, so the cursor keys move the tone again.
    activateWindow();
    Dummy->setFocus();
}

bool Main::Locked(SettingsTable::Setting id)
{
    if (!Settings.IsLocked(id))
        return false;
    Messages::MessageBeep(48);
    return true;
}

void Main::ShowUpDown(DecimalUpDown* upDown)
{
    PlaceUpDowns();
    upDown->show();
    upDown->raise();
    upDown->setFocus();
    TimerCounter = 50;
    timer1->start();
}

void Main::statusBar1_PanelClick(int panel, Qt::MouseButton button, int clicks)
{
    if (button != Qt::LeftButton || clicks != 1)
        return;
    if (panel == Systeem) {
        if (Locked(SettingsTable::System))
            return;
        const QString chosen = OpenSysteem();
        if (chosen.isEmpty())
            return;
        const QByteArray path = QFile::encodeName(chosen);
        Settings.StoreSystem(path);
        const bool loaded = Scales.Open(path);
        ComputeFreqs();
        // The caption and the analysis window follow a fall-back too, so that
        // nothing shows a temperament that is no longer in force.
        UpdateAnalysis();
        if (loaded && User)
            FillEditor();
        SetCaption();
    } else {
        // The other panels: a pop-up field, or the next value of the setting.
        for (const SettingsTable::Row& row : SettingsTable::Rows)
            if (panel == Panels[row.Id]) {
                if (Locked(row.Id))
                    return;
                if (UpDowns[row.Id])
                    ShowUpDown(UpDowns[row.Id]);
                else
                    Settings.Cycle(row.Id);
                return;
            }
    }
}

void Main::statusBar2_PanelClick(int panel, Qt::MouseButton button, int clicks)
{
    if (button != Qt::LeftButton || clicks != 1)
        return;
    for (std::size_t i = 0; i < Footages::Count; ++i)
        if (panel == FootagePanels[i]) {
            if (!Locked(SettingsTable::Rank))
                Settings.Apply(SettingsTable::Rank, Footages::Rows[i].Factor);
            return;
        }
    for (uint32_t i = 0; i < Waveforms::Count; ++i)
        if (panel == WaveformPanels[i]) {
            if (!Locked(SettingsTable::Wave))
                Settings.Apply(SettingsTable::Wave, i);
            return;
        }
}

void Main::ShowSetting(SettingsTable::Setting id)
{
    const QString text = Settings.Text(id);
    if (id == SettingsTable::Wave) {
        for (uint32_t i = 0; i < Waveforms::Count; ++i)
            statusBar2->SetBorder(WaveformPanels[i], i == Pitch.GolfvormIndex ? PanelBar::Sunken : PanelBar::Raised);
    } else if (id == SettingsTable::Rank) {
        const int current = Footages::IndexOf(Pitch.RankFactor);
        for (std::size_t i = 0; i < Footages::Count; ++i)
            statusBar2->SetBorder(FootagePanels[i], int(i) == current ? PanelBar::Sunken : PanelBar::Raised);
        Big->SetFootage(Pitch.RankFactor);
    }
    // A stop or footage the program does not know leaves the panel as it was.
    if (Panels[id] >= 0 && !text.isEmpty())
        statusBar1->SetText(Panels[id], text);
}

void Main::UpDownChanged(SettingsTable::Setting id)
{
    TimerCounter = 50;
    DecimalUpDown* upDown = UpDowns[id];
    Settings.Apply(id, upDown->value());
    // The field's own digits, as typed.
    statusBar1->SetText(Panels[id], SettingsModel::WithUnit(id, upDown->DecimalText()));
    if (id == SettingsTable::A)
        SetCalibrateFromA();
}

void Main::AUpDown_ValueChanged()
{
    UpDownChanged(SettingsTable::A);
}
void Main::TUpDown_ValueChanged()
{
    UpDownChanged(SettingsTable::T);
}
void Main::HUpDown_ValueChanged()
{
    UpDownChanged(SettingsTable::H);
}
void Main::PUpDown_ValueChanged()
{
    UpDownChanged(SettingsTable::P);
}

void Main::Calibrate_ValueChanged()
{
    // Tenths of a hertz as an exact decimal; the up-down does the rest.
    AUpDown->setValue(Calibrate->Value() / 10.0);
}

void Main::Volume_ValueChanged()
{
    Wave->waveOutSetVolume16(Volume->value());
}

void Main::ShowLocks()
{
    for (const SettingsTable::Row& row : SettingsTable::Rows)
        if (QAction* item = LockItems[row.Id])
            item->setChecked(Settings.IsLocked(row.Id));
    Calibrate->setEnabled(!Settings.IsLocked(SettingsTable::A));
}

void Main::ShowMenu_Click()
{
    const bool shown = mainMenu1->isVisible();
    mainMenu1->setVisible(!shown);
    ShowMenu->setChecked(!shown);
    Settings.ToggleView(SettingsModel::ViewMenu);
    update();
}

void Main::ToggleView(QWidget* element, QAction* contextItem, QAction* menuItem, uint32_t bit)
{
    const bool shown = !element->isHidden();
    element->setVisible(!shown);
    contextItem->setChecked(!shown);
    menuItem->setChecked(!shown);
    Settings.ToggleView(bit);
    Main_Resize();
}

void Main::ShowToolbar_Click()
{
    ToggleView(statusBar2, ShowToolbar, Beeld_Toolbar, SettingsModel::ViewToolbar);
}
void Main::ShowStatusbar_Click()
{
    ToggleView(statusBar1, ShowStatusbar, Beeld_Statusbar, SettingsModel::ViewStatusbar);
}
void Main::Beeld_Volume_Click()
{
    ToggleView(Volume, ShowVolume, Beeld_Volume, SettingsModel::ViewVolume);
}
void Main::Beeld_Calibreren_Click()
{
    ToggleView(Calibrate, ShowCalibrate, Beeld_Calibreren, SettingsModel::ViewCalibrate);
}

void Main::Analyse_Click()
{
    if (!Anal) {
        Anal = new Analyse;
        Anal->SetTemperament(Scales.InForce());
        connect(this, &Main::TemperamentInForce, Anal, &Analyse::SetTemperament);
    }
    Anal->show();
    Anal->raise();
    Anal->activateWindow();
}

void Main::SysEdit_Click()
{
    if (!User) {
        User = new Userscale;
        connect(User, &Userscale::TemperamentChanged, this, &Main::User_TemperamentChanged);
        User->TuningOctaveBeats = [this](const double* ratios, BeatTable& table) {
            return Settings.Octave().Beats(Pitch, *Kb, ratios, table);
        };
        connect(User, &Userscale::SettingsWritten, &Settings, &SettingsModel::Noted);
        FillEditor();
    }
    User->show();
    User->raise();
    User->activateWindow();
}

void Main::Zwevingen_Click()
{
    if (!Beats) {
        Beats = new BeatsView;
        connect(this, &Main::PitchesInForce, Beats, [this] { ShowBeats(); });
        connect(Beats, &BeatsView::Chosen, this, [this](const TuningOctave& octave) {
            Settings.ApplyOctave(octave);
            ShowBeats();
        });
        ShowBeats();
    }
    Beats->show();
    Beats->raise();
    Beats->activateWindow();
}

void Main::ShowBeats()
{
    Beats->Show(*Kb, Settings.Octave(), Pitch.KeyOn);
}

void Main::Celeste_Click()
{
    using SettingsTable::CelesteCent, SettingsTable::CelesteHz, SettingsTable::CelesteMode;
    CelesteDialog dialog(uint32_t(Settings.Value(CelesteMode)), Settings.Value(CelesteHz), Settings.Value(CelesteCent),
                         this);
    if (dialog.exec() == QDialog::Accepted)
        Settings.ApplyCeleste(dialog.Mode(), dialog.Hertz(), dialog.Cents());
}

void Main::ShowKeys()
{
    Paneel->SetKeys(Pitch.KeyOn, Pitch.ChoosableKeys());
}

void Main::InvalidateKey(int KeyNo)
{
    ShowKeys();
    Paneel->InvalidateKey(KeyNo);
}

void Main::InvalidateKeyboard()
{
    ShowKeys();
    Paneel->update();
}

void Main::SetToneText(const char* text)
{
    statusBar1->SetText(ToneOn, QString::fromLocal8Bit(text));
    // Every recomputation and key change ends here.
    emit PitchesInForce();
}

void Main::PlayTone(double Freq, int KeyNo)
{
    // While listening the key is the pipe's target, and the microphone must not hear the tone.
    if (Listening->TakeKey(Freq))
        Sound::sndPlaySoundA(nullptr, 0, 0);
    else
        Wave->Play(Freq, KeyNo);
    ShowSoundState();
    KeyScheme.Sounded(KeyNo);
    Big->SetTone(QString::fromLocal8Bit(Kb->Names[KeyNo]), Freq);
}

void Main::StopTone()
{
    Listening->TakeKey(0.0);
    ShowKeys();
    Sound::sndPlaySoundA(nullptr, 0, 0);
    ShowSoundState();
    Big->SetTone({}, 0.0);
}

void Main::ClimateIgnored()
{
    Messages::MessageBoxA(QT_TRANSLATE_NOOP("Messages", "Temperatuur buiten bereik\nOmgevingscorrectie genegeerd"),
                          "GetEnvCorr", Messages::StyleExclamation);
}

void Main::ShowSoundState()
{
    const std::string problem = Sound::Player()->Problem();
    statusBar1->SetToolTip(ToneOn, problem.empty() ? tr(ToneOnToolTip)
                                                   : tr(ToneOnToolTip) + "\n" +
                                                         QCoreApplication::translate("Messages", problem.c_str()));
}

void Main::Paneel_MouseDown(Qt::MouseButton button, QPoint position)
{
    Dummy->setFocus();
    if (button == Qt::LeftButton) {
        if (TimerCounter != 50)
            TimerCounter = 1;
        GotoKey(Kb->OnKey(position.x(), position.y()));
    } else if (button == Qt::RightButton) {
        GotoKey(Keyboard::NoKey);
    }
}

void Main::Paneel_MouseMove(QPoint position)
{
    const int k = Kb->OnKey(position.x(), position.y());
    if (k > -1 && k < Pitch.ChoosableKeys())
        Paneel->setToolTip(QString::fromLocal8Bit(Kb->Names[k]));
    else
        Paneel->setToolTip(tr("Klik links op een toets: toon aan,\nKlik rechts: toon uit."));
}

void Main::Paneel_KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (const KeyCommands::Row* row = KeyCommands::Find(key, modifiers))
        if (const std::optional<int> target = KeyScheme.Target(*row, Pitch.KeyOn))
            GotoKey(*target);
}

void Main::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, also while the editor or the
    // analysis window is open; the editor still asks about unsaved changes.
    if (User)
        User->close();
    if (Anal)
        Anal->close();
    if (Beats)
        Beats->close();
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // Dummy_KeyDown: the keys typed while the manual or the big view has the focus.
    if ((watched == Dummy || watched == Big) && event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        Paneel_KeyDown(press->key(), press->modifiers());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
