#include "LoopMeasure.h"
#include "MonitorRecorder.h"
#include "app/Main.h"
#include "audio/WaveAudio.h"
#include "common/TestServer.h"
#include "common/VelmoTest.h"
#include "keyboard/Keyboard.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"
#include "widgets/KeyboardPanel.h"
#include "widgets/PanelBar.h"
#include "widgets/ProblemBanner.h"
#include "widgets/TickSlider.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <pulse/volume.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

double Rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// A looped image as the server should receive it: its format and its frames
// widened to 16-bit stereo, as the null sink's monitor delivers them.
struct Loop {
    unsigned Rate = 0;
    unsigned Channels = 0;
    unsigned Bits = 0;
    std::size_t Frames = 0;
    std::vector<std::int16_t> Stereo;

    explicit Loop(const std::vector<unsigned char>& image)
    {
        auto le16 = [&](std::size_t at) { return unsigned(image[at] | image[at + 1] << 8); };
        Channels = le16(22);
        Rate = le16(24) | le16(26) << 16;
        Bits = le16(34);
        const std::size_t bytes = le16(40) | le16(42) << 16;
        Frames = bytes / (Channels * Bits / 8);
        for (std::size_t f = 0; f < Frames; ++f) {
            for (unsigned c = 0; c < 2; ++c) {
                const std::size_t sample = f * Channels + (c < Channels ? c : 0);
                Stereo.push_back(Bits == 8 ? std::int16_t((int(image[44 + sample]) - 128) * 256)
                                           : std::int16_t(le16(44 + 2 * sample)));
            }
        }
    }

    // Rising zero crossings in one pass of the loop, seam included: the number
    // of periods it holds, so its own frequency is Periods() × Rate / Frames.
    std::size_t Periods(int channel) const
    {
        std::vector<double> x = ChannelOf(Stereo, channel);
        x.push_back(x.front());
        return RisingCrossings(x).size();
    }
    double Frequency(int channel) const { return double(Periods(channel)) * Rate / double(Frames); }
};

// Frames of the recording that differ from the endlessly repeated loop by more
// than tolerance, at the alignment of the recording's start to the loop that
// fits best (a sine matches itself a whole number of periods on, nearly);
// -1 when no alignment is found.
long long Mismatches(const std::vector<std::int16_t>& recorded, const Loop& loop, int tolerance)
{
    const std::size_t frames = recorded.size() / 2;
    const std::size_t probe = 64;
    auto differs = [&](std::size_t at, std::size_t offset) {
        const std::size_t j = (at + offset) % loop.Frames;
        return std::abs(recorded[2 * at] - loop.Stereo[2 * j]) > tolerance ||
               std::abs(recorded[2 * at + 1] - loop.Stereo[2 * j + 1]) > tolerance;
    };
    long long best = -1;
    std::size_t bestOffset = 0;
    for (std::size_t offset = 0; offset < loop.Frames && frames > probe && best != 0; ++offset) {
        bool aligned = true;
        for (std::size_t at = 0; at < probe && aligned; ++at)
            aligned = !differs(at, offset);
        if (!aligned)
            continue;
        long long count = 0;
        for (std::size_t at = 0; at < frames && (best < 0 || count < best); ++at)
            count += differs(at, offset) ? 1 : 0;
        if (best < 0 || count < best) {
            best = count;
            bestOffset = offset;
        }
    }
    for (std::size_t at = 0; best > 0 && at < frames; ++at) {
        if (!differs(at, bestOffset))
            continue;
        // Say where it first went wrong, to tell a gap from a glitch.
        for (std::size_t k = at > 4 ? at - 4 : 0; k < at + 12 && k < frames; ++k) {
            const std::size_t j = (k + bestOffset) % loop.Frames;
            qInfo("frame %zu (loop frame %zu): recorded %d %d, loop %d %d", k, j, recorded[2 * k], recorded[2 * k + 1],
                  loop.Stereo[2 * j], loop.Stereo[2 * j + 1]);
        }
        break;
    }
    return best;
}

// The sink at the image's rate and full volume passes the samples on as they
// are; a gap or a jump in the loop is hundreds of steps off.
constexpr int Tolerance = 1;

int MaxAbs(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

// Key k of the manual at a' = 440 Hz in equal temperament.
double KeyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 33) / 12.0);
}

using Clock = MonitorRecorder::Clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the event loop until done() holds or the deadline passes; says whether it held.
template <typename Done>
bool WaitUntil(Done done, Clock::time_point deadline)
{
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Freezes the server for its lifetime, so a failing check never leaves it stopped.
class Frozen {
public:
    Frozen() : Server(TestServer::Pid()) { Ok = Server > 0 && ::kill(Server, SIGSTOP) == 0; }
    ~Frozen() { Thaw(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    void Thaw()
    {
        if (Ok)
            ::kill(Server, SIGCONT);
        Ok = false;
    }
    bool Ok = false;

private:
    pid_t Server;
};

// A main window on the offscreen screen, playing through the installed player.
struct Window {
    std::unique_ptr<Main> W = std::make_unique<Main>();

    Window()
    {
        W->show();
        QVERIFY(QTest::qWaitForWindowExposed(W.get()));
    }
    void ClickKey(int key)
    {
        const Keyboard& kb = W->Keys();
        const KeyRect& r = kb.IsNatural[key] ? kb.LowerRect[key] : kb.UpperRect[key];
        const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        auto* manual = W->findChild<KeyboardPanel*>("Paneel");
        QTest::mouseClick(manual, Qt::LeftButton, {}, centre + manual->ClientRect().topLeft());
    }
    void ClickBits()
    {
        auto* bar = W->findChild<PanelBar*>("statusBar1");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(bar->PanelIndex("Bits")).center());
    }
    TickSlider* Volume() const { return W->findChild<TickSlider*>("Volume"); }
    ProblemBanner* Banner() const { return W->findChild<ProblemBanner*>("SoundProblem"); }
    bool Shows(const char* problem) const { return Banner()->isVisible() && Banner()->text() == problem; }
    bool ShowsNoProblem() const { return Banner()->isHidden(); }
    std::vector<unsigned char> Image() const
    {
        const WaveAudio& wave = W->Audio();
        return {wave.LastImage(), wave.LastImage() + wave.LastImageSize()};
    }
};

}  // namespace

class TestSound : public QObject {
    Q_OBJECT

    std::unique_ptr<WaveAudio> Wave;
    std::unique_ptr<PulseSoundPlayer> Player;
    std::unique_ptr<MonitorRecorder> Recorder;
    std::vector<unsigned char> Refusal;
    bool RefusalToneOn = false;

    std::vector<unsigned char> Render(unsigned rate, unsigned bits, unsigned channels, int key)
    {
        Wave->SetSampleRate(rate);
        Wave->SetBitsperSample(bits);
        Wave->SetChannels(channels);
        Wave->Play(KeyFrequency(key), key);
        return {Wave->LastImage(), Wave->LastImage() + Wave->LastImageSize()};
    }

    bool WaitForFrames(std::size_t frames, unsigned timeoutMs)
    {
        return WaitUntil([&] { return Recorder->Frames() >= frames; },
                         Clock::now() + std::chrono::milliseconds(timeoutMs));
    }

    // Waits for a tone to settle, then records seconds of it.
    std::vector<std::int16_t> Record(double seconds, unsigned settleMs = 200)
    {
        QTest::qWait(int(settleMs));
        Recorder->Clear();
        const auto frames = std::size_t(seconds * MonitorRecorder::Rate);
        if (!WaitForFrames(frames, unsigned(seconds * 1000) + 5000))
            return {};
        return Recorder->Samples(0, frames);
    }

    bool StartRecorder()
    {
        Recorder = std::make_unique<MonitorRecorder>(Environment("VELMO_TEST_PULSE_SINK") + ".monitor");
        // A null sink that ran idle has mixed far ahead; wait until pieces come steadily.
        std::string error;
        if (Recorder->Start(error) && WaitForFrames(MonitorRecorder::Rate / 10, 5000))
            return true;
        qWarning("recorder: %s", error.c_str());
        Recorder.reset();
        return false;
    }

    // Whether a tone above level reaches the sink within the time.
    bool Sounds(int level, std::chrono::milliseconds within = 2s)
    {
        Recorder->Clear();
        return WaitUntil([&] { return MaxAbs(Recorder->Samples(0, Recorder->Frames())) > level; },
                         Clock::now() + within);
    }

    // A window's first tone opens a stream of the window's own format. On a busy
    // machine that may take a while; a failure says which link broke.
    bool WindowSounds(const Window& w, int level, QString& why)
    {
        if (Sounds(level, 5s))
            return true;
        const std::vector<std::int16_t> heard = Recorder->Samples(0, Recorder->Frames());
        const MonitorRecorder::ServerStream stream = Recorder->FindStream("Velmo");
        why = QString("no tone: image of %1 bytes, %2 frames recorded, loudest %3, stream %4, problem \"%5\"")
                  .arg(w.Image().size())
                  .arg(heard.size())
                  .arg(MaxAbs(heard))
                  .arg(stream.Found ? QString::number(stream.Index) : QString("not found"))
                  .arg(QString::fromStdString(Player->Problem()));
        return false;
    }

    // The server's view of the program's stream, once it has one.
    MonitorRecorder::ServerStream ServerStream()
    {
        MonitorRecorder::ServerStream stream;
        WaitUntil([&] { return (stream = Recorder->FindStream("Velmo")).Found; }, Clock::now() + 2s);
        return stream;
    }

    static bool Pactl(const QStringList& arguments) { return QProcess::execute("pactl", arguments) == 0; }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            QSKIP("No pulseaudio binary: the sound tests need a private sound server");
        if (Environment("PULSE_SERVER").empty() || Environment("VELMO_TEST_PULSE_SINK").empty())
            QSKIP("PULSE_SERVER is not set: run the sound tests through scripts/test, which starts a private sound "
                  "server");
        // The recorder first, so the null sink runs at a short latency from the start.
        QVERIFY(StartRecorder());
        Wave = WaveAudio::Create();
        Player = std::make_unique<PulseSoundPlayer>();
        Sound::SetPlayer(Player.get());
        Player->SetVolume(0xFFFFFFFFu);
        QVERIFY(ServerStream().Found);
        QCOMPARE(Player->Problem(), std::string());
    }

    void cleanupTestCase()
    {
        Sound::SetPlayer(nullptr);
        Recorder.reset();
        Player.reset();
    }

    // A check that failed half-way leaves the program at full volume for the next.
    void cleanup() { Sound::waveOutSetVolume(0xFFFFFFFFu); }

    void showsInTheMixerAsTheProgram()
    {
        const MonitorRecorder::ServerStream stream = ServerStream();
        QVERIFY(stream.Found);
        QCOMPARE(stream.Name, std::string("Velmo"));
    }

    void toneHasTheLoopsOwnFrequency_data()
    {
        QTest::addColumn<unsigned>("rate");
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<int>("key");
        QTest::newRow("a' at 44100 Hz") << 44100u << 16u << 2u << 33;
        QTest::newRow("a' at 96000 Hz") << 96000u << 16u << 2u << 33;
        QTest::newRow("low C at 44100 Hz") << 44100u << 16u << 2u << 0;
        QTest::newRow("low C at 96000 Hz") << 96000u << 16u << 2u << 0;
        QTest::newRow("g''' at 44100 Hz") << 44100u << 16u << 2u << 55;
        QTest::newRow("g''' at 96000 Hz") << 96000u << 16u << 2u << 55;
        QTest::newRow("a' 8-bit mono at 22050 Hz") << 22050u << 8u << 1u << 33;
        QTest::newRow("a' 16-bit mono at 48000 Hz") << 48000u << 16u << 1u << 33;
    }

    void toneHasTheLoopsOwnFrequency()
    {
        QFETCH(unsigned, rate);
        QFETCH(unsigned, bits);
        QFETCH(unsigned, channels);
        QFETCH(int, key);
        const Loop loop(Render(rate, bits, channels, key));
        QCOMPARE(loop.Rate, rate);
        // The louder side of the key, where a stereo key leans.
        const int channel = channels == 2 ? key % 2 : 0;
        const double seconds = std::max(1.0, 1.2 * double(loop.Frames) / rate);
        const double expected = loop.Frequency(channel);
        // A loaded machine can drop a few milliseconds of the recording, which
        // moves the count; a wrong loop is off in every recording, so a second
        // or third one tells the two apart.
        double measured = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            measured = MeasuredFrequency(ChannelOf(Record(seconds), channel), loop.Periods(channel));
            if (std::fabs(measured - expected) < 0.01)
                break;
            qInfo("recording %d measured %.6f Hz", attempt + 1, measured);
        }
        qInfo("loop of %zu frames, %zu periods: %.6f Hz; recorded %.6f Hz", loop.Frames, loop.Periods(channel),
              expected, measured);
        QVERIFY(std::fabs(expected - KeyFrequency(key)) < 0.5);
        QVERIFY2(std::fabs(measured - expected) < 0.01, qPrintable(QString::number(measured, 'f', 6)));
    }

    void loopPlaysWithoutGaps_data()
    {
        QTest::addColumn<unsigned>("bits");
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<int>("key");
        QTest::newRow("16-bit stereo") << 16u << 2u << 0;
        QTest::newRow("8-bit mono") << 8u << 1u << 33;
        QTest::newRow("16-bit stereo, loop of no whole periods") << 16u << 2u << 1;
    }

    // The sink runs at 96000 Hz and full volume, so the samples arrive unchanged.
    void loopPlaysWithoutGaps()
    {
        QFETCH(unsigned, bits);
        QFETCH(unsigned, channels);
        QFETCH(int, key);
        const Loop loop(Render(96000, bits, channels, key));
        // The player plays its own copy: the renderer may reuse its image at once.
        std::memset(Wave->Wave16S.Data, 0, sizeof Wave->Wave16S.Data);
        std::memset(Wave->Wave8M.Data, 0x80, sizeof Wave->Wave8M.Data);
        const std::vector<std::int16_t> recorded = Record(3.0);
        QCOMPARE(recorded.size(), std::size_t(2 * 3 * 96000));
        QCOMPARE(Mismatches(recorded, loop, Tolerance), 0LL);
    }

    // Every change of key flushes the old tone; the new one must follow without
    // the sink running dry in between.
    void keyChangesLeaveNoSilence()
    {
        constexpr int Changes = 30;
        constexpr std::size_t Run = 24;  // a quarter millisecond; a tone at 96000 Hz holds 0 for a frame or two
        Render(96000, 16, 2, 33);
        QTest::qWait(200);
        Recorder->Clear();
        for (int change = 0; change < Changes; ++change) {
            Render(96000, 16, 2, change % 2 ? 33 : 28 + change % 5);
            QTest::qWait(80);
        }
        QTest::qWait(200);
        const std::vector<std::int16_t> recorded = Recorder->Samples(0, Recorder->Frames());
        QVERIFY(recorded.size() > 2 * std::size_t(MonitorRecorder::Rate) * Changes * 80 / 1000);
        int silences = 0;
        std::size_t run = 0;
        for (std::size_t frame = 0; frame < recorded.size() / 2; ++frame) {
            run = recorded[2 * frame] == 0 && recorded[2 * frame + 1] == 0 ? run + 1 : 0;
            if (run == Run) {
                ++silences;
                qInfo("digital silence at %.1f ms", double(frame) * 1000 / MonitorRecorder::Rate);
            }
        }
        QCOMPARE(silences, 0);
    }

    void stereoGainsFollowTheKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::newRow("key 0 leans left") << 0 << 1.0 << 0.25;
        QTest::newRow("key 1 leans right") << 1 << 0.25 + 1 / 240.0 << 1 - 1 / 120.0;
        QTest::newRow("a' leans right") << 33 << 0.25 + 33 / 240.0 << 1 - 33 / 120.0;
        QTest::newRow("key 54 leans left") << 54 << 1 - 54 / 120.0 << 0.25 + 54 / 240.0;
    }

    void stereoGainsFollowTheKey()
    {
        QFETCH(int, key);
        QFETCH(double, left);
        QFETCH(double, right);
        Render(44100, 16, 2, key);
        const std::vector<std::int16_t> recorded = Record(0.5);
        const double ratio = Rms(ChannelOf(recorded, 1)) / Rms(ChannelOf(recorded, 0));
        QVERIFY2(std::fabs(ratio / (right / left) - 1) < 0.01, qPrintable(QString::number(ratio)));
    }

    void stopSilences()
    {
        Render(44100, 16, 2, 33);
        QVERIFY(MaxAbs(Record(0.2)) > 10000);
        Sound::sndPlaySoundA(nullptr, 0, 0);
        const std::vector<std::int16_t> silence = Record(0.5);
        QCOMPARE(silence.size(), std::size_t(96000));
        QCOMPARE(MaxAbs(silence), 0);
        // A stopped player plays again on the next tone.
        Render(44100, 16, 2, 33);
        QVERIFY(MaxAbs(Record(0.2)) > 10000);
    }

    void replacedToneChangesFrequency()
    {
        Render(96000, 16, 2, 33);
        QTest::qWait(200);
        Recorder->Clear();
        QTest::qWait(100);
        const auto called = Clock::now();
        const Loop next(Render(96000, 16, 2, 40));
        QTest::qWait(300);
        const std::size_t settled = Recorder->Frames();
        QVERIFY(WaitForFrames(settled + MonitorRecorder::Rate, 6000));
        const std::vector<std::int16_t> after = Recorder->Samples(settled, MonitorRecorder::Rate);
        const double measured = MeasuredFrequency(ChannelOf(after, 0), next.Periods(0));
        QVERIFY2(std::fabs(measured - next.Frequency(0)) < 0.01, qPrintable(QString::number(measured, 'f', 6)));
        QCOMPARE(Mismatches(after, next, Tolerance), 0LL);

        // For information: when the louder left side of the new key reached the server.
        const std::vector<std::int16_t> switching = Recorder->Samples(0, settled);
        for (std::size_t frame = 0; frame < switching.size() / 2; ++frame) {
            if (std::abs(switching[2 * frame]) > 16384) {
                const auto late = Recorder->ArrivalOf(frame) - called;
                qInfo("new tone at the server after %.1f ms", std::chrono::duration<double, std::milli>(late).count());
                break;
            }
        }
    }

    void refusesMalformedImages_data()
    {
        QTest::addColumn<std::size_t>("at");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<long long>("sizeChange");
        auto le16 = [](unsigned v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); };
        auto le32 = [&](unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); };
        QTest::newRow("not RIFF") << std::size_t(0) << QByteArray("RIFX") << 0LL;
        QTest::newRow("not WAVE") << std::size_t(8) << QByteArray("AVI ") << 0LL;
        QTest::newRow("no fmt chunk") << std::size_t(12) << QByteArray("LIST") << 0LL;
        QTest::newRow("long fmt chunk") << std::size_t(16) << le32(18) << 0LL;
        QTest::newRow("float format") << std::size_t(20) << le16(3) << 0LL;
        QTest::newRow("no channels") << std::size_t(22) << le16(0) << 0LL;
        QTest::newRow("three channels") << std::size_t(22) << le16(3) << 0LL;
        QTest::newRow("32000 Hz") << std::size_t(24) << le32(32000) << 0LL;
        QTest::newRow("byte rate wrong") << std::size_t(28) << le32(96000 * 2) << 0LL;
        QTest::newRow("block size wrong") << std::size_t(32) << le16(2) << 0LL;
        QTest::newRow("24 bits") << std::size_t(34) << le16(24) << 0LL;
        QTest::newRow("12 bits") << std::size_t(34) << le16(12) << 0LL;
        QTest::newRow("no data chunk") << std::size_t(36) << QByteArray("fact") << 0LL;
        QTest::newRow("empty data") << std::size_t(40) << le32(0) << 0LL;
        QTest::newRow("half a frame") << std::size_t(40) << le32(9602) << 0LL;
        QTest::newRow("data beyond the image") << std::size_t(0) << QByteArray() << -4LL;
        QTest::newRow("shorter than a header") << std::size_t(0) << QByteArray() << -(9600LL * 4 + 20);
        QTest::newRow("data beyond the largest loop") << std::size_t(40) << le32(400004) << 400004 - 9600 * 4LL;
    }

    void refusesMalformedImages()
    {
        QFETCH(std::size_t, at);
        QFETCH(QByteArray, bytes);
        QFETCH(long long, sizeChange);
        if (!RefusalToneOn) {
            Refusal = Render(96000, 16, 2, 33);
            QCOMPARE(Refusal.size(), std::size_t(44 + 9600 * 4));
            RefusalToneOn = true;
        }
        const long long size = std::max(0LL, (long long)Refusal.size() + sizeChange);
        std::vector<unsigned char> image = Refusal;
        image.resize(std::max(std::size_t(size), Refusal.size()));
        std::memcpy(image.data() + at, bytes.constData(), std::size_t(bytes.size()));
        QVERIFY(!Player->PlayLoop(image.data(), std::size_t(size)));
        // The previous tone goes on.
        QCOMPARE(Mismatches(Record(0.1, 50), Loop(Refusal), Tolerance), 0LL);
    }

    void refusesNoImage() { QVERIFY(!Player->PlayLoop(nullptr, 1000)); }

    // The mixer may hold a level between the program's words; one of the
    // program's own steps reads back as that step.
    void volumeWordsMapOntoTheServersScale()
    {
        QCOMPARE(PulseSoundPlayer::WordToVolume(0), std::uint32_t(PA_VOLUME_MUTED));
        QCOMPARE(PulseSoundPlayer::WordToVolume(0xFFFF), std::uint32_t(PA_VOLUME_NORM));
        QCOMPARE(PulseSoundPlayer::VolumeToWord(PA_VOLUME_NORM * 2), 0xFFFFu);
        int far = 0;
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
            const auto back = std::int64_t(PulseSoundPlayer::VolumeToWord(PulseSoundPlayer::WordToVolume(word)));
            far += std::abs(back - std::int64_t(word)) > 2;
        }
        QCOMPARE(far, 0);
        for (int step = 0; step <= 16; ++step) {
            const std::uint32_t word = step == 0 ? 0 : 4096u * unsigned(step) - 1;
            QCOMPARE(int(PulseSoundPlayer::VolumeToWord(PulseSoundPlayer::WordToVolume(word)) + 1) / 4096, step);
        }
    }

    void volumeStepsAreAmplitude_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {12, 8, 4, 2, 1, 0})
            QTest::addRow("step %d", step) << step;
    }

    // Step k of 16 plays at amplitude k/16: step 8 is 6 dB down, step 4 12 dB.
    void volumeStepsAreAmplitude()
    {
        QFETCH(int, step);
        Render(96000, 16, 2, 0);
        Wave->waveOutSetVolume16(16);
        const double full = Rms(ChannelOf(Record(0.3, 300), 0));
        Wave->waveOutSetVolume16(step);
        const double measured = Rms(ChannelOf(Record(0.3, 300), 0));
        Wave->waveOutSetVolume16(16);
        const double expected = (4096.0 * step - (step > 0)) / 65535;
        qInfo("step %d: %.2f dB", step, 20 * std::log10(measured / full));
        QVERIFY(full > 10000);
        QVERIFY2(std::fabs(measured / full - expected) < 0.01 * expected + 1e-4,
                 qPrintable(QString::number(measured / full, 'f', 5)));
    }

    void volumeStepsReachTheServer_data()
    {
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<std::uint32_t>("set");
        for (int step : {0, 1, 8, 15, 16}) {
            const std::uint32_t word = step == 0 ? 0 : 4096u * unsigned(step) - 1;
            QTest::addRow("step %d", step) << 2u << (word | word << 16);
        }
        QTest::newRow("left and right apart") << 2u << 0x4000FFFFu;
        QTest::newRow("mono uses the left word") << 1u << 0x12340FFFu;
    }

    void volumeStepsReachTheServer()
    {
        QFETCH(unsigned, channels);
        QFETCH(std::uint32_t, set);
        Render(44100, 16, channels, 33);
        Sound::waveOutSetVolume(set);
        QCOMPARE(Sound::waveOutGetVolume(), set);
        std::vector<std::uint32_t> expected{PulseSoundPlayer::WordToVolume(set & 0xFFFF)};
        if (channels == 2)
            expected.push_back(PulseSoundPlayer::WordToVolume(set >> 16));
        QVERIFY(WaitUntil([&] { return Recorder->FindStream("Velmo").Volumes == expected; }, Clock::now() + 2s));
    }

    void volumeSurvivesAFormatChange()
    {
        Render(44100, 16, 2, 33);
        Sound::waveOutSetVolume(0x7FFF7FFF);
        Render(48000, 8, 2, 33);
        QCOMPARE(Sound::waveOutGetVolume(), 0x7FFF7FFFu);
        const std::vector<std::uint32_t> half(2, PulseSoundPlayer::WordToVolume(0x7FFF));
        QVERIFY(WaitUntil(
            [&] {
                const MonitorRecorder::ServerStream stream = Recorder->FindStream("Velmo");
                return stream.Volumes == half;
            },
            Clock::now() + 2s));
        Sound::waveOutSetVolume(0xFFFFFFFFu);
        QCOMPARE(Sound::waveOutGetVolume(), 0xFFFFFFFFu);
    }

    void sliderFollowsTheDesktopMixer_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("step");
        QTest::newRow("-6 dB") << "0.5" << 8;
        QTest::newRow("between steps 4 and 5") << "0.3" << 4;
        QTest::newRow("-12 dB") << "0.25" << 4;
        QTest::newRow("muted") << "0" << 0;
    }

    void sliderFollowsTheDesktopMixer()
    {
        QFETCH(QString, level);
        QFETCH(int, step);
        Window w;
        w.ClickKey(33);
        // The window's own format opens a stream of its own: find that one.
        QString why;
        QVERIFY2(WindowSounds(w, 5000, why), qPrintable(why));
        const MonitorRecorder::ServerStream stream = ServerStream();
        QVERIFY(stream.Found);
        QSignalSpy changes(Player.get(), &SoundPlayer::VolumeChanged);
        QVERIFY(Pactl({"set-sink-input-volume", QString::number(stream.Index), level}));
        QVERIFY(WaitUntil([&] { return w.Volume()->value() == step; }, Clock::now() + 1s));
        QVERIFY(!changes.isEmpty());
        // The slider only shows the mixer's level: the server keeps it as the mixer set it.
        QTest::qWait(200);
        const std::uint32_t mixer = pa_sw_volume_from_linear(level.toDouble());
        QCOMPARE(Recorder->FindStream("Velmo").Volumes, std::vector<std::uint32_t>(stream.Volumes.size(), mixer));
        Sound::waveOutSetVolume(0xFFFFFFFFu);
    }

    // A frozen server holds up no call; the window says so within a second and
    // clears it again once the server runs, with the last tone sounding.
    void windowShowsAFrozenServer()
    {
        Window w;
        w.ClickKey(33);
        QString why;
        QVERIFY2(WindowSounds(w, 5000, why), qPrintable(why));
        QVERIFY(w.ShowsNoProblem());

        Frozen frozen;
        QVERIFY(frozen.Ok);
        const auto stopped = Clock::now();
        // Generous bounds: the figures themselves are measured in bench_sound.
        constexpr double Bound = 500;
        auto start = Clock::now();
        w.ClickKey(40);
        const double click = MsSince(start);
        start = Clock::now();
        w.ClickBits();
        const double format = MsSince(start);
        start = Clock::now();
        w.Volume()->setValue(12);
        const double volume = MsSince(start);
        start = Clock::now();
        auto another = std::make_unique<PulseSoundPlayer>();
        another->Volume();
        another.reset();
        const double startUp = MsSince(start);
        qInfo("frozen server: click %.1f ms, format change %.1f ms, volume %.1f ms, new player %.1f ms", click, format,
              volume, startUp);
        QVERIFY2(click < Bound && format < Bound && volume < Bound && startUp < Bound, "a call waited for the server");

        QVERIFY(WaitUntil([&] { return w.Shows(PulseSoundPlayer::NoAnswerText); }, stopped + 1s));
        qInfo("shown after %.0f ms", MsSince(stopped));
        frozen.Thaw();
        const auto thawed = Clock::now();
        QVERIFY(WaitUntil([&] { return w.ShowsNoProblem(); }, thawed + 1s));
        // The window plays at 44100 Hz, which the sink resamples: compare frequencies.
        const Loop loop(w.Image());
        QCOMPARE(loop.Bits, 16u);
        const double seconds = std::max(1.0, 1.2 * double(loop.Frames) / loop.Rate);
        const double measured = MeasuredFrequency(ChannelOf(Record(seconds), 0), loop.Periods(0));
        QVERIFY2(std::fabs(measured - loop.Frequency(0)) < 0.01, qPrintable(QString::number(measured, 'f', 6)));
        w.ClickBits();
        w.Volume()->setValue(16);
    }

    // Last: leaves a restarted server behind.
    void windowShowsALostServerAndSoundReturns()
    {
        if (Environment("VELMO_TEST_PULSE_CMD").empty() || Environment("PULSE_RUNTIME_PATH").empty())
            QSKIP("VELMO_TEST_PULSE_CMD or PULSE_RUNTIME_PATH is not set");
        Window w;
        w.ClickKey(0);
        QString why;
        QVERIFY2(WindowSounds(w, 16384, why), qPrintable(why));

        QSignalSpy told(Player.get(), &SoundPlayer::Diagnostic);
        Recorder.reset();
        const bool killed = TestServer::Kill();
        const auto gone = Clock::now();
        const bool shown = WaitUntil([&] { return w.Shows(PulseSoundPlayer::NoServerText); }, gone + 1s);
        const double shownAfter = MsSince(gone);
        // Clicks go on without a server, and the last one sounds once it is back.
        auto start = Clock::now();
        w.ClickKey(3);
        w.ClickKey(2);
        const double clicks = MsSince(start);
        QTest::qWait(700);
        QVERIFY(killed);
        QVERIFY(shown);
        qInfo("lost server shown after %.0f ms; two clicks took %.1f ms", shownAfter, clicks);
        QVERIFY(clicks < 500);
        int said = 0;
        for (const QList<QVariant>& line : told)
            said += line[0].toString().startsWith("velmo: no sound server: ");
        QCOMPARE(said, 1);

        const auto started = Clock::now();
        QVERIFY(TestServer::Start());
        bool up = false;
        for (int i = 0; i < 50 && !up; ++i) {
            QTest::qWait(100);
            up = StartRecorder();
        }
        QVERIFY(up);
        const auto back = Clock::now();
        const Loop loop(w.Image());
        std::size_t loud = 0;
        const bool sounding = WaitUntil(
            [&] {
                const std::vector<std::int16_t> samples = Recorder->Samples(0, Recorder->Frames());
                for (loud = 0; loud < samples.size() && std::abs(samples[loud]) <= 16384;)
                    ++loud;
                return loud < samples.size();
            },
            back + 2s);
        QVERIFY(sounding);
        const auto resumed = Recorder->ArrivalOf(loud / 2);
        qInfo("tone back %.0f ms after the server was started, %.0f ms after it answered",
              std::chrono::duration<double, std::milli>(resumed - started).count(),
              std::chrono::duration<double, std::milli>(resumed - back).count());
        QVERIFY(WaitUntil([&] { return w.ShowsNoProblem(); }, back + 2s));
        const double seconds = std::max(1.0, 1.2 * double(loop.Frames) / loop.Rate);
        const double measured = MeasuredFrequency(ChannelOf(Record(seconds), 0), loop.Periods(0));
        QVERIFY2(std::fabs(measured - loop.Frequency(0)) < 0.01, qPrintable(QString::number(measured, 'f', 6)));
    }
};

VELMO_TEST_WIDGETS_MAIN(TestSound)
#include "tst_sound.moc"
