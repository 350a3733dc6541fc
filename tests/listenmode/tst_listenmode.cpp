#include "ListenWindow.h"
#include "bigview/BigView.h"
#include "common/VelmoTest.h"
#include "listenview/ListenController.h"
#include "listenview/ListenView.h"
#include "pitch/PitchModel.h"
#include "sound/InputChoice.h"
#include "widgets/KeyboardPanel.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include <cmath>

namespace {

// "name" for a source, "name*" for the server's default; "~name" for a sink's monitor.
std::vector<PulseCapture::Source> Sources(const QStringList& names)
{
    std::vector<PulseCapture::Source> sources;
    for (QString name : names) {
        PulseCapture::Source s;
        s.Default = name.endsWith('*');
        s.Monitor = name.startsWith('~');
        name.remove('*').remove('~');
        s.Name = name.toStdString();
        s.Description = "Bron " + s.Name;
        sources.push_back(s);
    }
    return sources;
}

QStringList Names(const std::vector<PulseCapture::Source>& sources)
{
    QStringList names;
    for (const PulseCapture::Source& s : sources)
        names << QString::fromStdString(s.Name);
    return names;
}

}  // namespace

class TestListenMode : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }

    void inputChoiceFollowsTheStoredSourceOrTheDefault_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("missing");
        const QStringList three{"mic", "~sink.monitor", "usb*"};
        QTest::newRow("nothing stored") << three << "" << QStringList{"usb", "mic", "sink.monitor"} << ""
                                        << "usb" << false;
        QTest::newRow("stored and listed") << three << "mic" << QStringList{"usb", "mic", "sink.monitor"} << "mic"
                                           << "mic" << false;
        QTest::newRow("stored default") << three << "usb" << QStringList{"usb", "mic", "sink.monitor"} << "usb"
                                        << "usb" << false;
        QTest::newRow("stored, gone") << three << "headset" << QStringList{"usb", "mic", "sink.monitor"} << ""
                                      << "usb" << true;
        QTest::newRow("no default listed")
            << QStringList{"mic", "line"} << "headset" << QStringList{"mic", "line"} << ""
            << "" << true;
        QTest::newRow("no sources") << QStringList{} << "" << QStringList{} << ""
                                    << "" << false;
    }
    void inputChoiceFollowsTheStoredSourceOrTheDefault()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, stored);
        QFETCH(QStringList, order);
        QFETCH(QString, use);
        QFETCH(QString, checked);
        QFETCH(bool, missing);
        const InputChoice c = InputChoice::Resolve(Sources(listed), stored.toStdString());
        QCOMPARE(Names(c.Sources), order);
        QCOMPARE(QString::fromStdString(c.Use), use);
        QCOMPARE(QString::fromStdString(c.Checked), checked);
        QCOMPARE(c.Missing, missing);
    }

    // The mode is switched by its shortcut, also with the menu bar hidden, and stored for the next start.
    void listeningIsStoredForTheNextStart_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("menu shown") << QByteArray();
        QTest::newRow("menu hidden") << QByteArray("Views=6\n");
    }
    void listeningIsStoredForTheNextStart()
    {
        QFETCH(QByteArray, settings);
        StoreSettings(settings);
        {
            ListenWindow w;
            QVERIFY(!w.Action("Listen").isChecked());
            QVERIFY(!w.Action("TakeOver").isEnabled());
            QVERIFY(!w.W->findChild<QDockWidget*>("ListenDock")->isVisible());
            w.ToggleListening();
            QVERIFY(w.Controller().Active());
            QVERIFY(w.Action("Listen").isChecked());
            QVERIFY(w.Action("TakeOver").isEnabled());
            QVERIFY(w.View().isVisible());
            QCOMPARE(Stored("Listen"), "1");
        }
        {
            ListenWindow w;
            QVERIFY(w.Controller().Active());
            QVERIFY(w.Action("Listen").isChecked());
            QVERIFY(w.View().isVisible());
            w.ToggleListening();
            QVERIFY(!w.Controller().Active());
            QVERIFY(!w.View().isVisible());
            QCOMPARE(Stored("Listen"), "0");
        }
        ListenWindow w;
        QVERIFY(!w.Controller().Active());
    }

    // While listening, a chosen key is the target at exactly the pitch it would sound
    // (temperament, a', footage and climate), and nothing reaches the sound output.
    void aChosenKeyIsTheTargetAndSoundsNothing_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("a");
        QTest::addColumn<int>("rank");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("p");
        QTest::newRow("a' 8'") << QByteArray() << 33 << 440.0 << 2 << 20.0 << 60.0 << 1000.0;
        QTest::newRow("C 16', a'=415") << QByteArray("A=415\nRank=1\n") << 0 << 415.0 << 1 << 20.0 << 60.0 << 1000.0;
        QTest::newRow("fis' 4', cold and dry")
            << QByteArray("A=442.5\nRank=4\nT=8.5\nH=35\nP=960\n") << 30 << 442.5 << 4 << 8.5 << 35.0 << 960.0;
        QTest::newRow("e'' 2', warm") << QByteArray("Rank=8\nT=27\nH=80\n") << 40 << 440.0 << 8 << 27.0 << 80.0
                                      << 1000.0;
        // A Prestant made at 22050 Hz sounds nothing from f'' up at 2'; the pipe still can.
        QTest::newRow("f'' 2', beyond the tone")
            << QByteArray("Srate=22050\nWave=1\nRank=8\n") << 41 << 440.0 << 8 << 20.0 << 60.0 << 1000.0;
    }
    void aChosenKeyIsTheTargetAndSoundsNothing()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, key);
        QFETCH(double, a);
        QFETCH(int, rank);
        QFETCH(double, t);
        QFETCH(double, h);
        QFETCH(double, p);
        StoreSettings(settings + "Listen=1\n");
        ListenWindow w;
        double corr = 0;
        QVERIFY(PitchModel::EnvCorr(t, h, p, &corr));
        // Equal temperament (no scale stored), a' is key 33; 8' is rank 2.
        const auto expected = [&](int k) { return a * rank / 2.0 * corr * std::pow(2.0, (k - 33) / 12.0); };
        const int plays = w.Player.Plays;

        w.ClickKey(key);
        QVERIFY2(std::fabs(w.Controller().Target() / expected(key) - 1) < 1e-12,
                 qPrintable(QString("%1 against %2").arg(w.Controller().Target(), 0, 'f', 6).arg(expected(key))));
        // The tone text names the key and the pitch it would sound.
        const QStringList tone = w.Panel("ToneOn").split(' ', Qt::SkipEmptyParts);
        QCOMPARE(tone.size(), 2);
        QVERIFY(std::fabs(tone[1].toDouble() - expected(key)) < 1e-5);
        w.Type(Qt::Key_Right);
        QVERIFY(std::fabs(w.Controller().Target() / expected(key + 1) - 1) < 1e-12);
        w.Type(Qt::Key_PageUp);
        QVERIFY(std::fabs(w.Controller().Target() / expected(key + 13) - 1) < 1e-12);
        w.Type(Qt::Key_Down);
        QVERIFY(std::fabs(w.Controller().Target() / expected(key + 12) - 1) < 1e-12);
        QCOMPARE(w.Player.Plays, plays);
        QVERIFY(w.Player.Image.empty());
        // A right click chooses no key: nothing to listen against.
        w.ClickKey(key, Qt::RightButton);
        QCOMPARE(w.Controller().Target(), 0.0);
        QCOMPARE(w.Label("ListenNote").text(), "Kies een toets om tegen te luisteren");
        QCOMPARE(w.Player.Plays, plays);
    }

    // Switching on silences a sounding key and aims at it; switching off sounds it again.
    void switchingOnSilencesTheKeyAndOffSoundsIt()
    {
        ListenWindow w;
        w.ClickKey(33);
        QCOMPARE(w.Player.Plays, 1);
        QCOMPARE(w.Controller().Target(), 0.0);
        const int stops = w.Player.Stops;
        w.ToggleListening();
        QVERIFY(w.Player.Stops > stops);
        QCOMPARE(w.Controller().Target(), 440.0);
        w.ClickKey(21);
        w.ClickKey(45);
        QCOMPARE(w.Player.Plays, 1);
        w.ToggleListening();
        QCOMPARE(w.Player.Plays, 2);
        QCOMPARE(w.Controller().Target(), 0.0);
        // The last key chosen while listening is the one that sounds.
        QCOMPARE(w.Panel("ToneOn").split(' ', Qt::SkipEmptyParts).value(0), "a''");
        w.ClickKey(33);
        QCOMPARE(w.Player.Plays, 3);
    }

    // The window grows and shrinks by the docked view, so that the manual keeps its size;
    // the view floated as a window of its own takes no room from the manual.
    void theManualKeepsItsSizeWhileTheViewComesAndGoes()
    {
        ListenWindow w;
        const QWidget& manual = *w.W->findChild<KeyboardPanel*>();
        QDockWidget& dock = *w.W->findChild<QDockWidget*>("ListenDock");
        // Beside the manual the view would take the keys' width.
        QVERIFY(!dock.isAreaAllowed(Qt::LeftDockWidgetArea) && !dock.isAreaAllowed(Qt::RightDockWidgetArea));
        // Once the view has learnt that there is no sound server, its problem bar
        // is there whenever it is shown, so that the view's height stays the same.
        w.ToggleListening();
        QTRY_VERIFY(w.W->findChild<QLabel*>("ListenProblem")->isVisible());
        w.ToggleListening();
        const auto settled = [&] {
            QTest::qWait(200);
            return manual.size();
        };
        const QSize size = settled();
        // The tuner floats the view by a double click on its title, and docks it again by
        // one on the title the window system gives the floating view.
        const auto flip = [&] {
            const bool floating = dock.isFloating();
            if (floating) {
                const QPointF above(dock.width() / 2.0, -10.0);
                QMouseEvent click(QEvent::NonClientAreaMouseButtonDblClick, above, dock.mapToGlobal(above),
                                  Qt::LeftButton, Qt::LeftButton, {});
                QApplication::sendEvent(&dock, &click);
            } else {
                QTest::mouseDClick(&dock, Qt::LeftButton, {}, QPoint(dock.width() / 2, dock.widget()->y() / 2));
            }
            QTRY_VERIFY(dock.isFloating() != floating);
        };
        w.ToggleListening();
        QCOMPARE(settled(), size);
        flip();
        QVERIFY(dock.isWindow() && w.View().isVisible());
        QCOMPARE(settled(), size);
        w.ToggleListening();
        QVERIFY(!dock.isVisible());
        QCOMPARE(settled(), size);
        w.ToggleListening();
        QVERIFY(dock.isFloating() && w.View().isVisible());
        QCOMPARE(settled(), size);
        flip();
        QVERIFY(!dock.isWindow() && w.View().isVisible());
        QCOMPARE(settled(), size);
        w.ToggleListening();
        QCOMPARE(settled(), size);
    }

    // Keys the tone cannot play are targets while listening, and stay refused while not.
    // Listening from the start with no sound server: the problem bar comes after the
    // view, and the window, not the manual, makes room for it.
    void theManualKeepsItsSizeWhenTheProblemBarComes()
    {
        const auto manual = [](ListenWindow& w) {
            QTest::qWait(200);
            return w.W->findChild<KeyboardPanel*>()->size();
        };
        QSize size;
        {
            ListenWindow w;
            size = manual(w);
        }
        StoreSettings("Listen=1\n");
        ListenWindow w;
        QTRY_VERIFY(w.Label("ListenProblem").isVisible());
        QCOMPARE(manual(w), size);
    }

    void keysBeyondTheToneAreTargetsOnlyWhileListening()
    {
        StoreSettings("Srate=22050\nWave=1\nRank=8\n");
        const auto hz = [](int k) { return 4 * 440.0 * std::pow(2.0, (k - 33) / 12.0); };
        // A Prestant's tone reaches a quarter of half the sample rate: e'' at 2' is the last key it plays.
        const int limit = 22050 / 2 / 4;
        QVERIFY(hz(40) < limit && hz(41) > limit);
        ListenWindow w;
        w.ClickKey(41);
        QCOMPARE(w.Panel("ToneOn"), "");
        QCOMPARE(w.KeyColour(50), KeyboardPanel::Background);

        w.ToggleListening();
        QCOMPARE(w.KeyColour(50), KeyboardPanel::Natural);
        w.ClickKey(50);
        QVERIFY(std::fabs(w.Controller().Target() / hz(50) - 1) < 1e-12);
        QCOMPARE(w.Panel("ToneOn").split(' ', Qt::SkipEmptyParts).value(0), "d'''");
        QCOMPARE(w.Label("ListenNote").text(), "");
        QVERIFY(w.KeyColour(50) != KeyboardPanel::Natural);
        QCOMPARE(w.Player.Plays, 0);

        // Off again, the chosen key cannot sound: the manual falls silent.
        w.ToggleListening();
        QCOMPARE(w.Controller().Target(), 0.0);
        QCOMPARE(w.Panel("ToneOn"), "");
        QCOMPARE(w.KeyColour(50), KeyboardPanel::Background);
        w.ClickKey(41);
        QCOMPARE(w.Panel("ToneOn"), "");
        QCOMPARE(w.Player.Plays, 0);
        w.ClickKey(40);
        QCOMPARE(w.Player.Plays, 1);
    }

    // The tuner in the organ case reads the big view, which then has the keyboard.
    void listeningKeysWorkFromTheBigView()
    {
        StoreSettings("Listen=1\n");
        ListenWindow w;
        auto* big = w.W->findChild<BigView*>("BigView");
        QVERIFY(big);
        QCOMPARE(big->DeviationText(), "–");  // listening from the start, as the view says "nothing heard"
        w.ClickKey(33);
        w.Type(Qt::Key_F11);
        QVERIFY(big->isFullScreen());
        QTRY_COMPARE(QApplication::activeWindow(), big);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(w.Label("ListenNote").text(), "Geen toonhoogte gehoord: A niet veranderd");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(!w.Controller().Active());
        QCOMPARE(w.Player.Plays, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(w.Controller().Active());
        QVERIFY(big->isFullScreen());
    }

    void takingOverWithNothingHeardLeavesA()
    {
        StoreSettings("Listen=1\nA=441.5\n");
        ListenWindow w;
        // With no key chosen there is nothing to take over, and the note keeps saying what to do.
        w.Action("TakeOver").trigger();
        QCOMPARE(w.Label("ListenNote").text(), "Kies een toets om tegen te luisteren");
        w.ClickKey(33);
        w.Action("TakeOver").trigger();
        QCOMPARE(w.Label("ListenNote").text(), "Geen toonhoogte gehoord: A niet veranderd");
        QCOMPARE(w.Panel("A"), "441.5 Hz");
        QCOMPARE(Stored("A"), "441.5");
    }
};

VELMO_TEST_WIDGETS_MAIN(TestListenMode)
#include "tst_listenmode.moc"
