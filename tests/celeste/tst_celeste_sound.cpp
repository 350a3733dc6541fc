#include "app/Main.h"
#include "audio/WaveAudio.h"
#include "common/TestServer.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "settings/RegistryIO.h"
#include "sound/LoopMeasure.h"
#include "sound/MonitorRecorder.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"
#include "widgets/KeyboardPanel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>

#include <cmath>
#include <memory>

// The celeste offset as it reaches the private sound server: the recorded
// tone's pitch against the key's pitch plus the offset, computed here.
class TestCelesteSound : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseSoundPlayer> Player;
    std::unique_ptr<MonitorRecorder> Recorder;

    bool WaitForFrames(std::size_t frames, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (Recorder->Frames() < frames && !deadline.hasExpired())
            QTest::qWait(5);
        return Recorder->Frames() >= frames;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            QSKIP("No pulseaudio binary: the sound tests need a private sound server");
        if (Environment("PULSE_SERVER").empty() || Environment("VELMO_TEST_PULSE_SINK").empty())
            QSKIP("PULSE_SERVER is not set: run the sound tests through ctest, which starts a private sound server");
        Recorder = std::make_unique<MonitorRecorder>(Environment("VELMO_TEST_PULSE_SINK") + ".monitor");
        std::string error;
        QVERIFY2(Recorder->Start(error), error.c_str());
        QVERIFY(WaitForFrames(MonitorRecorder::Rate / 10, 5000));
        Player = std::make_unique<PulseSoundPlayer>();
        Sound::SetPlayer(Player.get());
        Player->SetVolume(0xFFFFFFFFu);
    }

    void cleanupTestCase()
    {
        Sound::SetPlayer(nullptr);
        Recorder.reset();
        Player.reset();
    }

    void recordedToneIsDetuned_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("key");
        QTest::newRow("a' +1.2 Hz") << 1 << 1.2 << 33;
        QTest::newRow("e''' +1.2 Hz") << 1 << 1.2 << 52;
        QTest::newRow("c -0.8 Hz") << 1 << -0.8 << 12;
        QTest::newRow("a' +5 cent") << 2 << 5.0 << 33;
    }
    void recordedToneIsDetuned()
    {
        QFETCH(int, mode);
        QFETCH(double, value);
        QFETCH(int, key);
        VelmoTest::ClearSettings();
        RegistryIO settings;
        QVERIFY(settings.Set(SettingsTable::CelesteMode, mode));
        QVERIFY(settings.Set(mode == 1 ? SettingsTable::CelesteHz : SettingsTable::CelesteCent, value));
        QVERIFY(settings.Set(SettingsTable::Bits, 16));
        Main w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* panel = w.findChild<KeyboardPanel*>();
        const KeyRect& r = w.Keys().IsNatural[key] ? w.Keys().LowerRect[key] : w.Keys().UpperRect[key];
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2) + panel->ClientRect().topLeft());

        // a' = 440 Hz at 8', 20 °C, 60 % and 1000 hPa, in equal temperament.
        const double pitch = 440.0 * std::exp2((key - 33) / 12.0);
        const double expected = mode == 1 ? pitch + value : pitch * std::pow(2.0, value / 1200.0);
        const double rate = w.Audio().Samplerate;
        const double frames = w.Audio().LoopLength();
        QVERIFY(frames > 0);
        const auto periods = std::size_t(std::lround(expected * frames / rate));
        const double seconds = std::max(1.5, 1.5 * frames / rate);
        double measured = 0.0;
        // A loaded machine can drop a few milliseconds of a recording; a
        // wrong pitch is wrong in every one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTest::qWait(200);
            Recorder->Clear();
            const auto wanted = std::size_t(seconds * MonitorRecorder::Rate);
            QVERIFY(WaitForFrames(wanted, int(seconds * 1000) + 5000));
            measured = MeasuredFrequency(ChannelOf(Recorder->Samples(0, wanted), 0), periods);
            if (std::fabs(measured - expected) < 0.001)
                break;
            qInfo("recording %d measured %.6f Hz", attempt + 1, measured);
        }
        qInfo("expected %.6f Hz, recorded %.6f Hz: %+.6f Hz", expected, measured, measured - expected);
        QVERIFY2(std::fabs(measured - expected) < 0.001, qPrintable(QString::number(measured, 'f', 6)));
    }
};

VELMO_TEST_WIDGETS_MAIN(TestCelesteSound)
#include "tst_celeste_sound.moc"
