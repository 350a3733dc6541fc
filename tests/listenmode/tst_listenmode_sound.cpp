#include "ListenWindow.h"
#include "common/TestServer.h"
#include "common/VelmoTest.h"
#include "listen/PipeSynth.h"
#include "listenview/ListenController.h"
#include "listenview/ListenView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>
#include <memory>

namespace {

constexpr unsigned Rate = 48000;

std::string Sink()
{
    return Environment("VELMO_TEST_PULSE_SINK");
}

// A principal heard close by: no room, so the stream's start and end are clean.
std::vector<float> Principal(double frequency, double seconds)
{
    PipeScene s;
    s.sampleRate = Rate;
    s.voices = {{PipeKind::Principal, frequency}};
    s.seconds = seconds;
    s.room = false;
    return RenderPipes(s);
}

// Starts playing samples into a sink of the test server; they take their real time.
std::unique_ptr<QProcess> Play(const std::vector<float>& samples, const std::string& sink = Sink())
{
    auto player = std::make_unique<QProcess>();
    player->start("pacat", {"--playback", "--raw", "--format=float32le", "--channels=1", QString("--rate=%1").arg(Rate),
                            "-d", QString::fromStdString(sink)});
    if (!player->waitForStarted(2000))
        return nullptr;
    player->write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size()) * qint64(sizeof(float)));
    player->closeWriteChannel();
    return player;
}

// The steady reading the view showed for longest while the connection lived.
struct Longest {
    Measurement Best;
    QMetaObject::Connection Watch;
    explicit Longest(ListenWindow& w)
    {
        ListenView* view = &w.View();
        Watch = QObject::connect(&w.Controller(), &ListenController::MeasurementChanged, view, [this, view] {
            const Measurement& m = view->Shown();
            if (m.valid && m.steady && m.window >= Best.window)
                Best = m;
        });
    }
    ~Longest() { QObject::disconnect(Watch); }
};

// The steady reading heard while samples play into sink.
Measurement Hear(ListenWindow& w, const std::vector<float>& samples, const std::string& sink)
{
    Longest seen(w);
    std::unique_ptr<QProcess> player = Play(samples, sink);
    if (!player || !QTest::qWaitFor([&] { return player->state() == QProcess::NotRunning; }, 8000))
        return {};
    QTest::qWait(100);
    return seen.Best;
}

QString Pactl(const QStringList& arguments)
{
    QProcess pactl;
    pactl.start("pactl", arguments);
    pactl.waitForFinished(5000);
    return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

// The entries of the input menu as it shows them when opened.
QList<QAction*> InputEntries(ListenWindow& w)
{
    QMenu& menu = w.Menu("InputMenu");
    menu.popup(w.W->geometry().center());
    QTest::qWait(200);
    const QList<QAction*> entries = menu.actions();
    menu.hide();
    return entries;
}

}  // namespace

class TestListenModeSound : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (Environment("PULSE_SERVER").empty() || Sink().empty())
            QSKIP("no test sound server");
        VelmoTest::ClearSettings();
    }

    // Switched on from the menu, the test server's monitor chosen from "Invoer", a'
    // clicked: a principal 5 cents sharp reads +5 cents, and the manual stays silent.
    void showsThePipesDeviation()
    {
        ListenWindow w;
        w.Action("Listen").trigger();
        QVERIFY(w.Controller().Active());
        QTRY_VERIFY(!InputEntries(w).empty() && InputEntries(w).first()->isCheckable());
        const QPointer<QAction> first = InputEntries(w).first();
        QVERIFY2(first->text().endsWith("(standaard)"), qPrintable(first->text()));
        QCOMPARE(first->data().toString().toStdString(), Sink() + ".monitor");
        QVERIFY(first->isChecked());
        first->trigger();
        QCOMPARE(Stored("Input").toStdString(), Sink() + ".monitor");

        w.ClickKey(33);
        QCOMPARE(w.Controller().Target(), 440.0);
        QTest::qWait(300);  // the stream opens
        const double cents = 5.0;
        const Measurement best = Hear(w, Principal(440.0 * std::pow(2.0, cents / 1200.0), 3.0), Sink());
        QVERIFY(best.valid);
        QCOMPARE(best.octave, 0);
        QVERIFY2(best.window > 1.0, qPrintable(QString::number(best.window)));
        QVERIFY2(std::fabs(best.cents - cents) < 0.2, qPrintable(QString::number(best.cents, 'f', 3)));
        qInfo("the view showed %s, %s over %.2f s", qPrintable(ListenView::CentsText(best.cents, QLocale())),
              qPrintable(ListenView::BeatsText(best.beatsPerSecond, QLocale())), best.window);
        QCOMPARE(w.Player.Plays, 0);
    }

    // "Neem toonhoogte over" sets a' to the pitch at which the key equals the pipe,
    // rounded to the field's 0.1 Hz, and shows what remains; a locked A only beeps. A
    // celeste in Hertz detunes the key by the same beats whatever a' is.
    void takingOverSetsA_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("organA");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<double>("celesteHz");
        QTest::newRow("a' 8'") << QByteArray() << 33 << 441.28 << false << 0.0;
        QTest::newRow("e' 4', flat organ") << QByteArray("Rank=4\n") << 28 << 437.62 << false << 0.0;
        QTest::newRow("A locked") << QByteArray("Locks=2\n") << 33 << 441.28 << true << 0.0;
        // Taken as proportional to a', the 5 Hz would give 441.3 and leave +0.26 cent.
        QTest::newRow("C 8', celeste +5 Hz")
            << QByteArray("CelesteMode=1\nCelesteHz=5\n") << 0 << 441.37 << false << 5.0;
    }
    void takingOverSetsA()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, key);
        QFETCH(double, organA);
        QFETCH(bool, locked);
        QFETCH(double, celesteHz);
        StoreSettings(settings + "Listen=1\nInput=" + QByteArray::fromStdString(Sink()) + ".monitor\n");
        ListenWindow w;
        w.ClickKey(key);
        const double target = w.Controller().Target();
        QVERIFY(target > 0);
        const double keyAt440 = target - celesteHz;  // proportional to a'
        const double pipe = keyAt440 * organA / 440.0 + celesteHz;
        QTest::qWait(300);
        std::unique_ptr<QProcess> player = Play(Principal(pipe, 4.0));
        QVERIFY(player);
        // Taken once the figures are black, as the tuner takes it.
        QTRY_VERIFY_WITH_TIMEOUT(w.View().Shown().valid && w.View().Shown().steady, 3500);
        QTest::qWait(300);
        const int beeps = w.Messages.Beeps;
        // As an earlier take-over leaves it; a locked A must not leave it standing.
        w.Label("ListenNote").setText("A op 440,0 Hz gezet; verschil nog +0,02 cent");
        w.Type(Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(player->state() == QProcess::NotRunning, 8000);

        const QString note = w.Label("ListenNote").text();
        if (locked) {
            QCOMPARE(w.Messages.Beeps, beeps + 1);
            QCOMPARE(Stored("A"), "(none)");
            QCOMPARE(w.Panel("A"), "440 Hz");
            QCOMPARE(note, "");
            return;
        }
        const double rounded = std::round(organA * 10.0) / 10.0;
        QCOMPARE(Stored("A"), QString::number(rounded));
        QCOMPARE(w.Panel("A"), QString::number(rounded) + " Hz");
        // The key now aims at its pitch under the new a'.
        const double targetThen = keyAt440 * rounded / 440.0 + celesteHz;
        QVERIFY(std::fabs(w.Controller().Target() / targetThen - 1) < 1e-12);
        const QRegularExpressionMatch m =
            QRegularExpression(R"(^A op ([0-9.]+) Hz gezet; verschil nog ([-+]?[0-9.]+) cent$)").match(note);
        QVERIFY2(m.hasMatch(), qPrintable(note));
        QCOMPARE(m.captured(1).toDouble(), rounded);
        const double remaining = 1200.0 * std::log2(pipe / targetThen);
        QVERIFY2(std::fabs(m.captured(2).toDouble() - remaining) < 0.1,
                 qPrintable(QString("%1 against %2").arg(m.captured(2)).arg(remaining, 0, 'f', 3)));
        QCOMPARE(w.Messages.Beeps, beeps);
    }

    // While the figures are grey A stays as it is.
    void aGreyReadingIsNotTakenOver()
    {
        StoreSettings("Listen=1\nA=441.5\nInput=" + QByteArray::fromStdString(Sink()) + ".monitor\n");
        ListenWindow w;
        w.ClickKey(33);
        QTest::qWait(300);
        std::unique_ptr<QProcess> player = Play(Principal(443.0, 2.0));
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(w.View().Shown().valid, 4000);
        QVERIFY(!w.View().Shown().steady);
        w.Type(Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(w.Label("ListenNote").text(), "Toonhoogte nog niet vast: A niet veranderd");
        QCOMPARE(w.Panel("A"), "441.5 Hz");
        QTRY_VERIFY_WITH_TIMEOUT(player->state() == QProcess::NotRunning, 8000);
    }

    // A source chosen from "Invoer" is recorded at the next start, not the server's default.
    void theChosenSourceIsUsedAtTheNextStart()
    {
        const QString second = "velmo_second";
        const QString module = Pactl({"load-module", "module-null-sink", "sink_name=" + second});
        QVERIFY2(!module.isEmpty(), "cannot add a second sink");
        const auto unload = qScopeGuard([&] { Pactl({"unload-module", module}); });
        const std::string chosen = second.toStdString() + ".monitor";
        {
            ListenWindow w;
            w.Action("Listen").trigger();
            QTRY_VERIFY(InputEntries(w).size() >= 2 && InputEntries(w).at(1)->isCheckable());
            QList<QAction*> entries = InputEntries(w);
            QVERIFY(entries.first()->text().endsWith("(standaard)"));
            QCOMPARE(entries.first()->data().toString().toStdString(), Sink() + ".monitor");
            for (QAction* entry : entries)
                if (entry->data().toString().toStdString() == chosen) {
                    entry->trigger();
                    break;
                }
            QCOMPARE(Stored("Input").toStdString(), chosen);
        }
        ListenWindow w;
        QTRY_VERIFY(InputEntries(w).size() >= 2);
        for (QAction* entry : InputEntries(w))
            QCOMPARE(entry->isChecked(), entry->data().toString().toStdString() == chosen);
        w.ClickKey(33);
        QTest::qWait(300);
        const std::vector<float> pipe = Principal(440.0 * std::pow(2.0, 5.0 / 1200.0), 1.5);
        QVERIFY(!Hear(w, pipe, Sink()).valid);
        const Measurement heard = Hear(w, pipe, second.toStdString());
        QVERIFY(heard.valid);
        QVERIFY2(std::fabs(heard.cents - 5.0) < 0.5, qPrintable(QString::number(heard.cents)));
    }

    // A stored source the server does not have gives way to its default, plainly
    // shown and without forgetting the choice; choosing another stores it.
    void aMissingSourceFallsBackToTheDefault()
    {
        StoreSettings("Listen=1\nInput=no_such_source\n");
        ListenWindow w;
        QLabel& problem = w.Label("ListenProblem");
        QTRY_COMPARE(problem.text(), "Gekozen invoer no_such_source is er niet: de standaardinvoer wordt gebruikt");
        QVERIFY(problem.isVisible());
        const QList<QAction*> entries = InputEntries(w);
        QCOMPARE(entries.first()->text(), "Niet aanwezig: no_such_source");
        QVERIFY(!entries.first()->isEnabled());
        const QPointer<QAction> standard = entries.at(1);
        QVERIFY(standard->isChecked());
        QCOMPARE(Stored("Input"), "no_such_source");

        w.ClickKey(33);
        QTest::qWait(300);
        const Measurement heard = Hear(w, Principal(440.0, 2.0), Sink());
        QVERIFY(heard.valid);
        QVERIFY(std::fabs(heard.cents) < 0.5);

        QVERIFY(standard);
        standard->trigger();
        QCOMPARE(Stored("Input").toStdString(), Sink() + ".monitor");
        QVERIFY(problem.isHidden());
        QVERIFY(InputEntries(w).first()->isChecked());
    }
};

VELMO_TEST_WIDGETS_MAIN(TestListenModeSound)
#include "tst_listenmode_sound.moc"
