#include "app/Main.h"
#include "common/RecordingMessageSink.h"
#include "common/RecordingSoundPlayer.h"
#include "common/UnwritableSettings.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "settings/RegistryIO.h"
#include "widgets/PanelBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string NoScale = "Error reading Scala file\nPlease select a valid scale";

void writeSettings(const QByteArray& lines)
{
    QDir().mkpath(QFileInfo(VelmoTest::SettingsFile()).path());
    QFile file(VelmoTest::SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[General]\n" + lines);
}

// The window's status bar, found by name.
PanelBar* statusBar(const Main& m)
{
    return m.findChild<PanelBar*>("statusBar1");
}

QString panelText(const Main& m, const char* panel)
{
    return statusBar(m)->Text(statusBar(m)->PanelIndex(panel));
}

void clickPanel(const Main& m, const char* panel)
{
    PanelBar* bar = statusBar(m);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(bar->PanelIndex(panel)).center());
}

}

// What the main window makes of stored settings when it starts.
class TestStoredAtStartUp : public QObject {
    Q_OBJECT
private slots:
    void init() { VelmoTest::ClearSettings(); }

    // A stored value the program cannot use gives way with a message: a pitch
    // setting to its default, a format to the one in force before.
    void unusableStoredValuesGiveWay_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("p");
        QTest::addColumn<QString>("voet");
        QTest::addColumn<double>("reference");
        QTest::addColumn<int>("keys");
        const QString pGone = "GetPFromRegistry: Opgeslagen luchtdruk onbruikbaar\nStandaardwaarde 1000 hPa. gebruikt";
        const QString aGone = "GetAFromRegistry: Opgeslagen A onbruikbaar\nStandaardwaarde 440 Hz gebruikt";
        const QString rankGone = "GetRankFromRegistry: Opgeslagen voetmaat onbruikbaar\nStandaardwaarde 8 vt. gebruikt";
        QTest::newRow("P 0") << QByteArray("P=0\n") << QStringList{pGone} << "440 Hz"
                             << "1000 hPa."
                             << "8 vt." << 440.0 << 56;
        QTest::newRow("A 0 and Rank 0") << QByteArray("A=0\nRank=0\n") << QStringList{aGone, rankGone} << "440 Hz"
                                        << "1000 hPa."
                                        << "8 vt." << 440.0 << 56;
        QTest::newRow("A -440 at 4'") << QByteArray("A=-440\nRank=4\n") << QStringList{aGone} << "440 Hz"
                                      << "1000 hPa."
                                      << "4 vt." << 880.0 << 56;
        QTest::newRow("odd but usable values stay") << QByteArray("A=500\nP=-1000\nH=0\n") << QStringList{} << "500 Hz"
                                                    << "-1000 hPa."
                                                    << "8 vt." << 0.0 << 56;
        // A stored format the tone cannot take is refused; the tone keeps the one in force before.
        const QString noChannels = "SetChannels: Illegal parameter", noRate = "SetSamplerate: Illegal parameter";
        QTest::newRow("usable format") << QByteArray("Chan=2\nSrate=48000\n") << QStringList{} << "440 Hz"
                                       << "1000 hPa."
                                       << "8 vt." << 440.0 << 56;
        QTest::newRow("three channels") << QByteArray("Chan=3\n") << QStringList{noChannels} << "440 Hz"
                                        << "1000 hPa."
                                        << "8 vt." << 440.0 << 56;
        QTest::newRow("odd rate") << QByteArray("Srate=32000\n") << QStringList{noRate} << "440 Hz"
                                  << "1000 hPa."
                                  << "8 vt." << 440.0 << 56;
        // The refused rate stays in the panel and leaves no key below its playable limit.
        QTest::newRow("both") << QByteArray("Chan=0\nSrate=1\n") << QStringList{noChannels, noRate} << "440 Hz"
                              << "1000 hPa."
                              << "8 vt." << 440.0 << 0;
    }
    void unusableStoredValuesGiveWay()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, messages);
        QFETCH(double, reference);
        writeSettings(stored);
        RecordingMessageSink sink;
        RecordingSoundPlayer player;
        Main m;
        QStringList shown;
        for (const RecordingMessageSink::Message& message : sink.Shown)
            if (message.Text != NoScale) {
                shown += QString::fromStdString(message.Caption + ": " + message.Text);
                QCOMPARE(message.Style, 48u);
            }
        QCOMPARE(shown, messages);
        QTEST(panelText(m, "A"), "a");
        QTEST(panelText(m, "P"), "p");
        QTEST(panelText(m, "Voet"), "voet");
        for (int key = 0; key < 56; ++key)
            QVERIFY(std::isfinite(m.Keys().Freqs[key]) && m.Keys().Freqs[key] > 0);
        QTEST(int(m.PitchState().MaxKey), "keys");
        if (reference > 0)
            QCOMPARE(m.Keys().Freqs[33], reference);
        // The store keeps what it holds; the default is only in force.
        QFile file(VelmoTest::SettingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "[General]\n" + stored);
    }

    // Settings that cannot be stored are said once, in a bar of the window,
    // for as long as they cannot; the setting still changes.
    void failedSettingsWriteIsShownInTheWindow()
    {
        RecordingMessageSink sink;
        RecordingSoundPlayer player;
        Main m;
        m.show();
        auto* banner = m.findChild<QLabel*>("SettingsProblem");
        QVERIFY(banner);
        QVERIFY(banner->isHidden());
        clickPanel(m, "Bits");
        UnwritableSettings unwritable;
        QVERIFY(unwritable.Blocked());
        clickPanel(m, "Bits");
        clickPanel(m, "MS");
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QString(SettingsModel::WriteProblemText));
        QCOMPARE(panelText(m, "Bits"), QString("8"));
        QCOMPARE(panelText(m, "MS"), QString("S"));
        QVERIFY(sink.Shown.empty() || sink.Shown.back().Text == NoScale);
        QVERIFY(unwritable.Restore());
        clickPanel(m, "MS");
        QVERIFY(banner->isHidden());
    }

    // A scale whose file name is not UTF-8 is found again at the next start.
    void latin1ScalePathLoadsAtStartUp()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/Kirnberger caf\xe9.scl";
        std::FILE* out = std::fopen(path.constData(), "wb");
        QVERIFY(out);
        std::fputs("! Kirnberger\n!\nKirnberger III\n 12\n!\n", out);
        for (int i = 1; i <= 11; ++i)
            std::fprintf(out, " %d.0\n", i * 100 + (i == 7 ? -2 : 0));
        std::fputs(" 2/1\n", out);
        std::fclose(out);
        QVERIFY(RegistryIO().SetSystemToRegistry(path.constData()));

        RecordingMessageSink sink;
        RecordingSoundPlayer player;
        Main m;
        QVERIFY(sink.Shown.empty());
        QVERIFY(std::fabs(1200 * std::log2(m.PitchState().dScale[7]) - 698.0) < 1e-9);
        QCOMPARE(statusBar(m)->ToolTip(statusBar(m)->PanelIndex("Systeem")), QString("Kirnberger III"));
        std::remove(path.constData());
    }
};

VELMO_TEST_WIDGETS_MAIN(TestStoredAtStartUp)
#include "tst_storedatstartup.moc"
