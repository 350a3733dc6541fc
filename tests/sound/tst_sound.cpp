#include "MonitorRecorder.h"
#include "audio/WaveAudio.h"
#include "common/VelmoTest.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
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

// One channel of interleaved stereo as doubles.
std::vector<double> ChannelOf(const std::vector<std::int16_t>& stereo, int channel)
{
    std::vector<double> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + std::size_t(channel)];
    return out;
}

// Times (in frames) of the rising zero crossings, interpolated linearly.
std::vector<double> RisingCrossings(const std::vector<double>& x)
{
    std::vector<double> times;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            times.push_back(double(i - 1) + -x[i - 1] / (x[i] - x[i - 1]));
    return times;
}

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

// Frequency of a recorded loop measured over whole loops, so that the loop's
// seam falls out: from a crossing to the crossing a number of loops later.
double MeasuredFrequency(const std::vector<double>& recorded, std::size_t periodsPerLoop)
{
    const std::vector<double> crossings = RisingCrossings(recorded);
    if (periodsPerLoop == 0 || crossings.size() <= periodsPerLoop)
        return 0;
    const std::size_t loops = (crossings.size() - 1) / periodsPerLoop;
    const std::size_t periods = loops * periodsPerLoop;
    return double(periods) * MonitorRecorder::Rate / (crossings[periods] - crossings[0]);
}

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

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Key k of the manual at a' = 440 Hz in equal temperament.
double KeyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 33) / 12.0);
}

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

    // Waits for a tone to settle, then records seconds of it.
    std::vector<std::int16_t> Record(double seconds, unsigned settleMs = 200)
    {
        QThread::msleep(settleMs);
        Recorder->Clear();
        const auto frames = std::size_t(seconds * MonitorRecorder::Rate);
        if (!Recorder->WaitForFrames(frames, unsigned(seconds * 1000) + 5000))
            return {};
        return Recorder->Samples(0, frames);
    }

    bool StartRecorder()
    {
        Recorder = std::make_unique<MonitorRecorder>(Environment("VELMO_TEST_PULSE_SINK") + ".monitor");
        // A null sink that ran idle has mixed far ahead; wait until pieces come steadily.
        std::string error;
        if (Recorder->Start(error) && Recorder->WaitForFrames(MonitorRecorder::Rate / 10, 5000))
            return true;
        qWarning("recorder: %s", error.c_str());
        Recorder.reset();
        return false;
    }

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
        QCOMPARE(Player->Problem(), std::string());
        Sound::SetPlayer(Player.get());
        Player->SetVolume(0xFFFFFFFFu);
    }

    void cleanupTestCase()
    {
        Sound::SetPlayer(nullptr);
        Recorder.reset();
        Player.reset();
    }

    void showsInTheMixerAsTheProgram()
    {
        const MonitorRecorder::ServerStream stream = Recorder->FindStream("Velmo");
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
        const std::vector<double> recorded = ChannelOf(Record(seconds), channel);
        const double expected = loop.Frequency(channel);
        const double measured = MeasuredFrequency(recorded, loop.Periods(channel));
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
        QThread::msleep(200);
        Recorder->Clear();
        QThread::msleep(100);
        const auto called = MonitorRecorder::Clock::now();
        const Loop next(Render(96000, 16, 2, 40));
        QThread::msleep(300);
        const std::size_t settled = Recorder->Frames();
        QVERIFY(Recorder->WaitForFrames(settled + MonitorRecorder::Rate, 6000));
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
        QTest::newRow("shorter than a header") << std::size_t(0) << QByteArray() << -(9600 * 4 + 20LL);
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

    void volumeWordsMapOntoTheServersScale()
    {
        QCOMPARE(PulseSoundPlayer::WordToVolume(0), std::uint32_t(PA_VOLUME_MUTED));
        QCOMPARE(PulseSoundPlayer::WordToVolume(0xFFFF), std::uint32_t(PA_VOLUME_NORM));
        QCOMPARE(PulseSoundPlayer::VolumeToWord(PA_VOLUME_NORM * 2), 0xFFFFu);
        int wrong = 0;
        for (std::uint32_t word = 0; word <= 0xFFFF; ++word)
            wrong += PulseSoundPlayer::VolumeToWord(PulseSoundPlayer::WordToVolume(word)) != word;
        QCOMPARE(wrong, 0);
    }

    void volumeStepsReachTheServer_data()
    {
        QTest::addColumn<unsigned>("channels");
        QTest::addColumn<std::uint32_t>("set");
        QTest::addColumn<std::uint32_t>("read");
        for (int step : {0, 1, 8, 15, 16}) {
            const std::uint32_t word = step == 0 ? 0 : 4096u * unsigned(step) - 1;
            QTest::addRow("step %d", step) << 2u << (word | word << 16) << (word | word << 16);
        }
        QTest::newRow("left and right apart") << 2u << 0x4000FFFFu << 0x4000FFFFu;
        QTest::newRow("mono uses the left word") << 1u << 0x12340FFFu << 0x0FFF0FFFu;
    }

    void volumeStepsReachTheServer()
    {
        QFETCH(unsigned, channels);
        QFETCH(std::uint32_t, set);
        QFETCH(std::uint32_t, read);
        Render(44100, 16, channels, 33);
        Sound::waveOutSetVolume(set);
        QCOMPARE(Sound::waveOutGetVolume(), read);
        const MonitorRecorder::ServerStream stream = Recorder->FindStream("Velmo");
        QVERIFY(stream.Found);
        QCOMPARE(stream.Volumes.size(), std::size_t(channels));
        QCOMPARE(stream.Volumes[0], PulseSoundPlayer::WordToVolume(set & 0xFFFF));
        if (channels == 2)
            QCOMPARE(stream.Volumes[1], PulseSoundPlayer::WordToVolume(set >> 16));
    }

    void volumeSurvivesAFormatChange()
    {
        Render(44100, 16, 2, 33);
        Sound::waveOutSetVolume(0x7FFF7FFF);
        Render(48000, 8, 2, 33);
        QCOMPARE(Sound::waveOutGetVolume(), 0x7FFF7FFFu);
        Sound::waveOutSetVolume(0xFFFFFFFFu);
        QCOMPARE(Sound::waveOutGetVolume(), 0xFFFFFFFFu);
    }

    // Last: leaves a restarted server behind.
    void soundReturnsWithARestartedServer()
    {
        const std::string command = Environment("VELMO_TEST_PULSE_CMD");
        const std::string runtime = Environment("PULSE_RUNTIME_PATH");
        if (command.empty() || runtime.empty())
            QSKIP("VELMO_TEST_PULSE_CMD or PULSE_RUNTIME_PATH is not set");
        const std::vector<unsigned char> image = Render(96000, 16, 2, 0);
        QCOMPARE(Mismatches(Record(0.2), Loop(image), Tolerance), 0LL);

        QFile pidFile(QString::fromStdString(runtime + "/pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t server = pid_t(pidFile.readAll().trimmed().toLong());
        QVERIFY(server > 0);
        Recorder.reset();
        QCOMPARE(::kill(server, SIGTERM), 0);
        // The server is not our child: it is gone once it is missing or a zombie.
        for (int i = 0; i < 500; ++i) {
            QFile stat(QString("/proc/%1/stat").arg(server));
            if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z "))
                break;
            QThread::msleep(10);
        }

        QTemporaryFile errors;
        QVERIFY(errors.open());
        const int savedStderr = ::dup(2);
        ::dup2(errors.handle(), 2);
        const bool playedWithoutServer = Player->PlayLoop(image.data(), image.size());
        Player->Stop();
        Player->Volume();
        const bool playedAgain = Player->PlayLoop(image.data(), image.size());
        const std::string problem = Player->Problem();
        std::fflush(stderr);
        ::dup2(savedStderr, 2);
        ::close(savedStderr);
        QVERIFY(!playedWithoutServer);
        QVERIFY(!playedAgain);
        QCOMPARE(problem, std::string("Geen geluid: de geluidsserver is niet bereikbaar"));
        errors.seek(0);
        const QList<QByteArray> lines = errors.readAll().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("velmo: no sound server: "), lines[0].constData());

        QVERIFY(QProcess::startDetached(
            "/bin/sh", {"-c", QString::fromStdString("exec " + command + " </dev/null >/dev/null 2>&1")}));
        bool up = false;
        for (int i = 0; i < 50 && !up; ++i) {
            QThread::msleep(100);
            up = StartRecorder();
        }
        QVERIFY(up);

        QVERIFY(Player->PlayLoop(image.data(), image.size()));
        QCOMPARE(Player->Problem(), std::string());
        QCOMPARE(Mismatches(Record(0.5), Loop(image), Tolerance), 0LL);
    }
};

VELMO_TEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
