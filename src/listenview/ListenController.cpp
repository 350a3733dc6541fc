#include "listenview/ListenController.h"

#include "keys/KeyCommands.h"

#include "listen/Listener.h"
#include "listenview/ListenView.h"
#include "model/SettingsModel.h"
#include "settings/SettingsTable.h"
#include "sound/PulseSampleSource.h"
#include "widgets/ProblemBanner.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

ListenController::ListenController(QMainWindow& window, SettingsModel& settings)
    : QObject(&window),
      Window(window),
      Settings(settings)
{
    setObjectName("ListenController");
    Settings.LoadListening();

    Menu = Window.menuBar()->addMenu(tr("&Luisteren"));
    Menu->setObjectName("ListenMenu");
    ListenAction = Menu->addAction(tr("&Luisteren"));
    ListenAction->setObjectName("Listen");
    ListenAction->setCheckable(true);
    ListenAction->setShortcut(KeyCommands::KeyOf(KeyCommands::Action::Listen));
    TakeOverAction = Menu->addAction(tr("Neem toonhoogte &over"));
    TakeOverAction->setObjectName("TakeOver");
    TakeOverAction->setShortcut(KeyCommands::KeyOf(KeyCommands::Action::TakeOver));
    Menu->addSeparator();
    InputMenu = Menu->addMenu(tr("&Invoer"));
    InputMenu->setObjectName("InputMenu");
    InputGroup = new QActionGroup(InputMenu);
    // The shortcuts also work while the menu bar is hidden.
    Window.addAction(ListenAction);
    Window.addAction(TakeOverAction);
    connect(ListenAction, &QAction::triggered, this, &ListenController::SetActive);
    connect(TakeOverAction, &QAction::triggered, this, &ListenController::TakeOver);
    connect(InputMenu, &QMenu::aboutToShow, this, [this] {
        EnsureListener();
        FillInputMenu();
    });

    Dock = new QDockWidget(tr("Luisteren"), &Window);
    Dock->setObjectName("ListenDock");
    Dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // Beside the manual it would take the width the 56 keys need; the window makes room only in height.
    Dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    auto* body = new QWidget(Dock);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    View = new ListenView(body);
    View->setObjectName("ListenView");
    Problem = new ProblemBanner("ListenProblem", body);
    Note = new QLabel(body);
    Note->setObjectName("ListenNote");
    Note->setMargin(4);
    column->addWidget(View, 1);
    column->addWidget(Problem);
    column->addWidget(Note);
    Dock->setWidget(body);
    Window.addDockWidget(Qt::TopDockWidgetArea, Dock);
    Dock->hide();
    connect(Dock, &QDockWidget::topLevelChanged, this, [this](bool floating) { FitWindow(!floating); });

    const bool on = Settings.Listening();
    ListenAction->setChecked(on);
    TakeOverAction->setEnabled(on);
    if (on) {
        EnsureListener();
        Hearing->Start(Settings.Input().toStdString());
        TakeKey(KeyHz);
        ShowProblem();
        ShowDock(true);
    }
}

ListenController::~ListenController() = default;

bool ListenController::Active() const
{
    return Settings.Listening();
}

double ListenController::Target() const
{
    return Hearing && Hearing->Listening() ? Hearing->Target() : 0.0;
}

bool ListenController::TakeKey(double hz)
{
    KeyHz = hz;
    if (!Active())
        return false;
    // The same key again (a setting that does not move its pitch) keeps the measurement going.
    if (Hearing->Target() != hz)
        Hearing->SetTarget(hz);
    ShowKeyNote();
    return true;
}

void ListenController::ShowKeyNote()
{
    Note->setText(KeyHz > 0 ? QString() : tr("Kies een toets om tegen te luisteren"));
}

void ListenController::EnsureListener()
{
    if (Hearing)
        return;
    Source = std::make_unique<PulseSampleSource>();
    Hearing = std::make_unique<Listener>(*Source);
    Hearing->SetTarget(KeyHz);
    connect(Hearing.get(), &Listener::MeasurementChanged, View, &ListenView::SetMeasurement);
    connect(Hearing.get(), &Listener::MeasurementChanged, this, &ListenController::MeasurementChanged);
    PulseCapture& capture = Source->Capture();
    connect(&capture, &PulseCapture::SourcesListed, this, &ListenController::SourcesListed);
    connect(&capture, &PulseCapture::ProblemChanged, this, &ListenController::ShowProblem);
    capture.RequestSources();
}

void ListenController::SetActive(bool on)
{
    ListenAction->setChecked(on);
    TakeOverAction->setEnabled(on);
    if (on == Active())
        return;
    Settings.Apply(SettingsTable::Listen, on ? 1 : 0);
    EnsureListener();
    // The note is there before the window makes room for the view.
    ShowKeyNote();
    if (on)
        Hearing->Start(Listed ? Choice.Use : Settings.Input().toStdString());
    else
        Hearing->Stop();
    // The bar is settled while the dock is hidden, so the window grows and shrinks by the dock as shown.
    if (!on)
        ShowDock(false);
    ShowProblem();
    if (on)
        ShowDock(true);
    emit Switched(on);
}

void ListenController::TakeOver()
{
    if (!Active())
        return;
    if (!(KeyHz > 0)) {
        ShowKeyNote();
        return;
    }
    const SettingsTable::Row& a = SettingsTable::Of(SettingsTable::A);
    // A celeste in cents scales with a' like the key; one in Hertz stays as it is.
    const CelesteOffset celeste = Settings.Celeste();
    const double offsetHz = celeste.OffsetMode == CelesteOffset::Mode::Hertz ? celeste.Value : 0.0;
    const PitchTakeover t = Hearing->TakeOver(Settings.Value(SettingsTable::A), a.Step, offsetHz);
    if (!t.valid) {
        Note->setText(tr("Geen toonhoogte gehoord: A niet veranderd"));
        return;
    }
    // A grey reading is not to be trusted yet, and A would be off by more than the note could tell.
    if (!Hearing->Latest().steady) {
        Note->setText(tr("Toonhoogte nog niet vast: A niet veranderd"));
        return;
    }
    if (!ApplyA || !ApplyA(t.roundedA)) {
        Note->clear();  // what an earlier take-over left no longer holds
        return;
    }
    const QLocale here = View->locale();
    Note->setText(tr("A op %1 Hz gezet; verschil nog %2")
                      .arg(here.toString(t.roundedA, 'f', a.Decimals), ListenView::CentsText(t.remainingCents, here)));
}

QList<QAction*> ListenController::KeyActions() const
{
    return {ListenAction, TakeOverAction};
}

void ListenController::SourcesListed(const std::vector<PulseCapture::Source>& sources)
{
    Listed = true;
    Choice = InputChoice::Resolve(sources, Settings.Input().toStdString());
    FillInputMenu();
    FollowChoice();
    ShowProblem();
}

void ListenController::ChooseInput(const std::string& name)
{
    Settings.StoreInput(QByteArray::fromStdString(name));
    Choice = InputChoice::Resolve(Source->Capture().Sources(), name);
    FillInputMenu();
    FollowChoice();
    ShowProblem();
}

void ListenController::FollowChoice()
{
    if (Active() && Hearing->SourceName() != Choice.Use)
        Hearing->Start(Choice.Use);
}

void ListenController::FillInputMenu()
{
    InputMenu->clear();
    if (Choice.Missing) {
        QAction* gone = InputMenu->addAction(tr("Niet aanwezig: %1").arg(QString::fromUtf8(Settings.Input())));
        gone->setEnabled(false);
    }
    if (Choice.Sources.empty()) {
        QAction* none = InputMenu->addAction(Listed ? tr("Geen geluidsbronnen") : tr("Geluidsbronnen worden gezocht"));
        none->setEnabled(false);
        return;
    }
    // Numbered, so that each source has an access letter: 1 to 9, then a to z.
    constexpr QStringView Marks = u"123456789abcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < Choice.Sources.size(); ++i) {
        const PulseCapture::Source& source = Choice.Sources[i];
        QString text = QString::fromStdString(source.Description.empty() ? source.Name : source.Description);
        text.replace('&', QStringLiteral("&&"));
        if (source.Default)
            text = tr("%1 (standaard)").arg(text);
        if (i < std::size_t(Marks.size()))
            text = QStringLiteral("&%1 %2").arg(Marks[qsizetype(i)]).arg(text);
        QAction* item = InputMenu->addAction(text);
        item->setCheckable(true);
        item->setChecked(source.Name == Choice.Checked);
        item->setData(QString::fromStdString(source.Name));
        InputGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, name = source.Name] { ChooseInput(name); });
    }
}

void ListenController::ShowProblem()
{
    QString text;
    if (Source && Active())
        text = QString::fromStdString(Source->Capture().Problem());
    if (text.isEmpty() && Choice.Missing)
        text = tr("Gekozen invoer %1 is er niet: de standaardinvoer wordt gebruikt")
                   .arg(QString::fromUtf8(Settings.Input()));
    const bool before = !Problem->isHidden();
    Problem->ShowProblem(text);
    // A bar that comes or goes under the docked view takes its room from the window, not the manual.
    const bool shown = !Problem->isHidden();
    if (shown != before && GrownBy > 0 && WindowFree()) {
        const int was = Window.height();
        Window.resize(Window.width(), was + (shown ? 1 : -1) * Problem->sizeHint().height());
        GrownBy += Window.height() - was;  // the window's minimum may have held it
    }
}

void ListenController::ShowDock(bool shown)
{
    if (shown == !Dock->isHidden())
        return;
    Dock->setVisible(shown);
    FitWindow(shown && !Dock->isFloating());
}

bool ListenController::WindowFree() const
{
    return !(Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void ListenController::FitWindow(bool docked)
{
    if (docked == (GrownBy > 0))
        return;
    const bool free = WindowFree();
    if (docked) {
        if (!free)
            return;
        // The dock takes its height and the separator between it and the manual.
        GrownBy = Dock->sizeHint().height() +
                  Window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &Window);
        Window.resize(Window.width(), Window.height() + GrownBy);
    } else {
        if (free)
            Window.resize(Window.width(), Window.height() - GrownBy);
        GrownBy = 0;
    }
}
