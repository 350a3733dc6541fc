/*
 * Tests SampleRing by itself, against a queue and between two threads, and PulseCapture against a
 * running sound server. For the server tests a separate pacat process plays a sine into the test
 * sink, the capture records it, and a fitted sine shows whether pitch, level and continuity
 * survived. One PulseCapture is shared by these tests: initTestCase makes it, each test that
 * starts it stops it at its end, and cleanupTestCase destroys it. Waiting goes through WaitUntil
 * or qWait, which keep this thread's event loop running. Several tests remove sources or stop the
 * server itself, so they need a server that nothing else depends on.
 */
#include "common/TestServer.h"
#include "common/VelmoTest.h"
#include "sound/PulseCapture.h"
#include "sound/SampleRing.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls done about every 5 ms and returns true as soon as it holds, even at the first look. The
// wait is qWait and not a sleep because events must be handled meanwhile, or queued signals and
// QProcess input would stand still. A result of false means that done still failed after the
// limit.
template <typename Done>
bool WaitUntil(Done done, Clock::duration limit)
{
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A sine played into the test sink by pacat, outside this process and its libpulse code.
class Tone {
public:
    static constexpr unsigned Rate = 48000;

    Tone(double frequency, double amplitude, double seconds)
    {
        // For 1.4 seconds this is 67200 samples, all computed beforehand so that the timing of
        // this process cannot disturb the tone.
        std::vector<float> samples(std::size_t(seconds * Rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / Rate));
        Player.start("pacat", {"--playback", "--raw", "--format=float32le", "--channels=1",
                               QString("--rate=%1").arg(Rate), "-d", QString::fromStdString(Sink())});
        // QProcess only buffers the samples here; they reach pacat while the event loop runs or a
        // waitFor call blocks. The channel closes once the buffer is written, and that end of
        // input is what lets pacat finish.
        Player.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size()) * qint64(sizeof(float)));
        Player.closeWriteChannel();
    }
    // Gives pacat 5 seconds to end, then kills it. The second wait collects the killed process
    // before its QProcess is destroyed.
    ~Tone()
    {
        if (!Player.waitForFinished(5000))
            Player.kill();
        Player.waitForFinished();
    }
    bool Started() { return Player.waitForStarted(2000); }
    // pacat ends once the server has played everything.
    bool Finished() const { return Player.state() == QProcess::NotRunning; }

    static std::string Sink() { return Environment("VELMO_TEST_PULSE_SINK"); }

private:
    QProcess Player;
};

// Collects what the capture delivers, reading on each signal as a display would.
struct Collector {
    // The lambda holds this, and the capture outlives the collector, so the destructor has to
    // break the connection.
    explicit Collector(PulseCapture& capture) : Capture(capture)
    {
        Connection = QObject::connect(&Capture, &PulseCapture::SamplesArrived, [this] { Drain(); });
    }
    ~Collector() { QObject::disconnect(Connection); }
    void Drain()
    {
        float block[1024];
        // Reads until the ring gives nothing more, since one signal may stand for more than a
        // single block of 1024 samples.
        while (const std::size_t got = Capture.Read(block, std::size(block)))
            Samples.insert(Samples.end(), block, block + got);
    }
    PulseCapture& Capture;
    std::vector<float> Samples;
    QMetaObject::Connection Connection;
};

// A Frequency of 0 means that no tone was found. WorstError is 0 then as well and would pass its
// limit, so callers must check the frequency too.
struct Fit {
    double Frequency = 0;
    double Amplitude = 0;
    double WorstError = 0;  // largest distance of a sample from the fitted sine
};

// Frequency from the first and last rising zero crossing, then amplitude and
// phase by least squares at that frequency.
Fit FitSine(const float* x, std::size_t n, double rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Places the crossing between two samples by a straight line: -0.1 followed by 0.3
            // gives -0.1 / -0.4 = 0.25, a quarter of a sample after the first. The divisor cannot
            // be 0, as the first sample is below zero and the second is not.
            const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    Fit fit;
    // One crossing spans no period, and last - first would be 0 in the division below.
    if (crossings < 2)
        return fit;
    // Crossings enclose one period fewer than their number: 441 of them spread over 48000 samples
    // at 48000 Hz give 440 Hz. Using only the outermost two spreads their small placing errors
    // over all periods.
    fit.Frequency = (crossings - 1) * rate / (last - first);
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * fit.Frequency * double(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    // Solves the two normal equations for a and b in a * sin + b * cos. The sums are kept in full,
    // cross term included, because the piece need not hold a whole number of periods.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    // Independent of where in its period the piece begins: a = 0.3 and b = 0.4 give 0.5.
    fit.Amplitude = std::hypot(a, b);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * fit.Frequency * double(i) / rate;
        // The fit has no constant term, so an offset in the signal shows up here as error, just as
        // a jump in phase does.
        fit.WorstError = std::max(fit.WorstError, std::fabs(x[i] - a * std::sin(w) - b * std::cos(w)));
    }
    return fit;
}

}  // namespace

// Capture stays null when there is no server, and init() skips the tests that would use it.
class TestCapture : public QObject {
    Q_OBJECT

    std::unique_ptr<PulseCapture> Capture;

    bool HaveServer() const { return !Environment("PULSE_SERVER").empty() && !Tone::Sink().empty(); }
    // PulseAudio names the source that carries a sink's output after the sink, with this ending.
    static std::string Monitor() { return Tone::Sink() + ".monitor"; }

    // Records while a tone plays and fits a sine to its steady middle second.
    Fit RecordTone(double frequency, double amplitude)
    {
        // The capture must already be running. The collector is connected before the tone starts,
        // so that the ring is emptied during playback, and Discard drops what was recorded
        // earlier.
        Collector collector(*Capture);
        Capture->Discard();
        Tone tone(frequency, amplitude, 1.4);
        if (!tone.Started())
            return {};
        if (!WaitUntil([&] { return tone.Finished(); }, 6s))
            return {};
        // The end of the tone may still be on its way when pacat exits; the Drain after the pause
        // fetches what no signal has led to reading.
        QTest::qWait(100);
        collector.Drain();
        const std::vector<float>& x = collector.Samples;
        // Half the amplitude separates the tone from the silence around it, while the sine still
        // passes that level in every period.
        const auto loud = [&](float v) { return std::fabs(v) > amplitude / 2; };
        const auto begin = std::find_if(x.begin(), x.end(), loud);
        const auto end = std::find_if(x.rbegin(), x.rend(), loud).base();
        // Most of the 1.4 seconds must have arrived. If nothing was loud, begin is x.end() and end
        // is x.begin(), so the difference is zero or negative; the signed cast makes that fail
        // here too.
        if (end - begin < std::ptrdiff_t(1.2 * PulseCapture::DefaultRate))
            return {};
        // A second in the middle, clear of the resampler's edges.
        const std::size_t middle = std::size_t(begin - x.begin()) + std::size_t(end - begin) / 2;
        // The window always fits: with at least 1.2 seconds of tone the middle lies 0.6 seconds
        // from either end, and half a second is taken on each side.
        const std::size_t half = PulseCapture::DefaultRate / 2;
        return FitSine(x.data() + middle - half, 2 * half, PulseCapture::DefaultRate);
    }

private slots:
    // The ring against a queue, over every way reads and writes can interleave and wrap.
    void ringKeepsOrderAndCountsDrops()
    {
        // The capacity is rounded up to a power of two, so 100 becomes 128.
        SampleRing ring(100);
        QCOMPARE(ring.Capacity(), std::size_t(128));
        std::deque<float> model;
        std::uint64_t dropped = 0;
        // The fixed seed gives the same steps in every run, so a failure can be repeated.
        std::mt19937 random(7);
        float next = 0;
        std::vector<float> in(300), out(300);
        for (int step = 0; step < 20000; ++step) {
            // Between 0 and 299, so that empty calls occur as well as ones larger than the whole
            // ring.
            const std::size_t count = random() % 300;
            if (random() % 2) {
                const bool silence = random() % 8 == 0;
                // Every sample gets a new number, also when silence is written instead. At most
                // 20000 * 299 = 5980000 are used, below 2^24, so a float holds each exactly.
                for (std::size_t i = 0; i < count; ++i)
                    in[i] = ++next;
                const std::size_t stored = silence ? ring.WriteSilence(count) : ring.Write(in.data(), count);
                // Taken before the model grows. A full ring keeps what it has and refuses the new
                // samples: with 100 stored, a write of 50 stores 28 and adds 22 to the dropped
                // count.
                const std::size_t room = 128 - model.size();
                QCOMPARE(stored, std::min(count, room));
                for (std::size_t i = 0; i < stored; ++i)
                    model.push_back(silence ? 0.0f : in[i]);
                dropped += count - stored;
            } else {
                const std::size_t got = ring.Read(out.data(), count);
                QCOMPARE(got, std::min(count, model.size()));
                for (std::size_t i = 0; i < got; ++i) {
                    QCOMPARE(out[i], model.front());
                    model.pop_front();
                }
            }
            QCOMPARE(ring.Available(), model.size());
            QCOMPARE(ring.Dropped(), dropped);
        }
        ring.Discard();
        QCOMPARE(ring.Available(), std::size_t(0));
    }

    // A producer and a consumer thread at full speed: every sample arrives once, in order.
    void ringHandsOverBetweenThreads()
    {
        SampleRing ring(256);
        // 4194304 samples, below the 2^24 up to which a float holds every whole number, so each
        // value identifies its sample.
        constexpr std::uint32_t Total = 1 << 22;
        std::thread producer([&] {
            float block[97];
            std::uint32_t sent = 0;
            while (sent < Total) {
                // Writes of 1 to 97 samples against reads of up to 61 keep moving the places where
                // blocks meet the end of the ring.
                const std::uint32_t count = std::min<std::uint32_t>(1 + sent % 97, Total - sent);
                for (std::uint32_t i = 0; i < count; ++i)
                    block[i] = float((sent + i) & 0xFFFFFF);
                std::size_t done = 0;
                // Write may take only part of a block, or nothing when the ring is full, so the
                // rest is offered again. Refused samples count as dropped, which is why Dropped()
                // is not checked here.
                while (done < count)
                    done += ring.Write(block + done, count - done);
                sent += count;
            }
        });
        // Errors are counted and compared after the join. A failing QCOMPARE returns at once, and
        // destroying a thread that has not been joined ends the whole program.
        std::uint32_t received = 0, wrong = 0;
        float block[61];
        while (received < Total) {
            const std::size_t got = ring.Read(block, std::size(block));
            for (std::size_t i = 0; i < got; ++i, ++received)
                wrong += block[i] != float(received & 0xFFFFFF);
        }
        producer.join();
        QCOMPARE(wrong, 0u);
        QCOMPARE(ring.Available(), std::size_t(0));
    }

    void initTestCase()
    {
        if (!HaveServer())
            return;
        Capture = std::make_unique<PulseCapture>();
        QCOMPARE(Capture->Rate(), 48000u);
    }

    // Runs before every test, and a skip here skips that test. Ring tests are known by their name,
    // so one that needs no server must begin with "ring" to run without it.
    void init()
    {
        if (QByteArray(QTest::currentTestFunction()).startsWith("ring"))
            return;
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty())
            QSKIP("No pulseaudio binary: the capture tests need a private sound server");
        if (!HaveServer())
            QSKIP("PULSE_SERVER is not set: run the capture tests through scripts/test, which starts a private sound "
                  "server");
    }

    void cleanupTestCase() { Capture.reset(); }

    // The list the server gives pactl, with the default first and the monitors marked.
    void listsTheServersSources()
    {
        QSignalSpy listed(Capture.get(), &PulseCapture::SourcesListed);
        Capture->RequestSources();
        QVERIFY(listed.wait(2000));
        const std::vector<PulseCapture::Source>& sources = Capture->Sources();

        QProcess pactl;
        pactl.start("pactl", {"list", "short", "sources"});
        QVERIFY(pactl.waitForFinished(5000));
        QStringList expected;
        // Each line has its fields separated by tabs, with the name in the second.
        for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                expected << QString(line.split('\t').value(1));
        pactl.start("pactl", {"get-default-source"});
        QVERIFY(pactl.waitForFinished(5000));
        const QString defaultSource = QString(pactl.readAllStandardOutput()).trimmed();

        QStringList names;
        for (const PulseCapture::Source& source : sources) {
            names << QString::fromStdString(source.Name);
            QCOMPARE(source.Default, source.Name == defaultSource.toStdString());
            QCOMPARE(source.Monitor, source.Name.ends_with(".monitor"));
            QVERIFY(!source.Description.empty());
        }
        QVERIFY(names.contains(QString::fromStdString(Monitor())));
        // Has to come before the sort, which loses the order the capture delivered.
        QCOMPARE(names.first(), defaultSource);
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        QCOMPARE(Capture->Problem(), std::string());
    }

    void capturesTheToneWithoutGaps_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("amplitude");
        QTest::newRow("a' at half level from the monitor") << QString::fromStdString(Monitor()) << 440.0 << 0.5;
        // An empty name asks for the default source.
        QTest::newRow("high c'''' quietly from the default source") << QString() << 2093.0 << 0.1;
    }

    void capturesTheToneWithoutGaps()
    {
        QFETCH(QString, source);
        QFETCH(double, frequency);
        QFETCH(double, amplitude);
        Capture->Start(source.toStdString());
        // Samples must be flowing before the tone is played, or its beginning could be missed.
        QVERIFY(WaitUntil([&] { return Capture->Available() > 0; }, 4s));
        const Fit fit = RecordTone(frequency, amplitude);
        qInfo("measured %.4f Hz, amplitude %.4f, worst error %.5f", fit.Frequency, fit.Amplitude, fit.WorstError);
        // One part in a thousand, so 0.44 Hz at 440 Hz; the amplitude below may be off by 2%, 0.49
        // to 0.51 for 0.5.
        QVERIFY2(std::fabs(fit.Frequency / frequency - 1) < 0.001, qPrintable(QString::number(fit.Frequency)));
        QVERIFY2(std::fabs(fit.Amplitude / amplitude - 1) < 0.02, qPrintable(QString::number(fit.Amplitude)));
        // A lost or doubled piece would put samples far off the sine.
        QVERIFY2(fit.WorstError < 0.02 * amplitude, qPrintable(QString::number(fit.WorstError)));
        QCOMPARE(Capture->Dropped(), std::uint64_t(0));
        QCOMPARE(Capture->Problem(), std::string());
        Capture->Stop();
    }

    void missingSourceIsReportedAndLeftForAGoodOne()
    {
        QSignalSpy problems(Capture.get(), &PulseCapture::ProblemChanged);
        Capture->Start("velmo_no_such_source");
        QVERIFY(WaitUntil([&] { return Capture->Problem() == PulseCapture::NoSourceText; }, 1s));
        QTest::qWait(1200);  // looked for it again at least once, and said so without a break
        QCOMPARE(Capture->Problem(), std::string(PulseCapture::NoSourceText));
        // The repeated searches must not announce the same problem again; one signal covers the
        // whole wait.
        QCOMPARE(problems.count(), 1);

        Capture->Start(Monitor());
        QVERIFY(WaitUntil([&] { return Capture->Problem().empty(); }, 1s));
        // Empties the ring, so that the 4800 samples awaited next, a tenth of a second, have to be
        // new ones.
        Capture->Discard();
        QVERIFY(WaitUntil([&] { return Capture->Available() >= 4800; }, 1s));
        Capture->Stop();
    }

    static bool Listed(const std::vector<PulseCapture::Source>& sources, const std::string& name)
    {
        return std::any_of(sources.begin(), sources.end(), [&](const auto& s) { return s.Name == name; });
    }

    // Left before the server has turned it down, a missing source is no problem of the one chosen next.
    void aMissingSourceLeftAtOnceIsNotReported()
    {
        QSignalSpy problems(Capture.get(), &PulseCapture::ProblemChanged);
        Capture->Start("velmo_no_such_source");
        Capture->Start(Monitor());
        // Long enough for a late refusal of the first source to turn up, if it were still
        // reported.
        QTest::qWait(1500);
        QCOMPARE(problems.count(), 0);
        Capture->Stop();
    }

    // Sources that come and go while a finished list waits for this thread must not empty that list.
    void everyListDeliveredIsWhole()
    {
        // One entry for each list delivered, true if it holds the test sink's monitor. That source
        // exists throughout, so a list without it is incomplete.
        std::vector<bool> whole;
        const QMetaObject::Connection watch = connect(
            Capture.get(), &PulseCapture::SourcesListed, this,
            [&](const std::vector<PulseCapture::Source>& sources) { whole.push_back(Listed(sources, Monitor())); });
        // The lambda writes to a local vector, and a failing QVERIFY leaves the function early, so
        // the connection is broken on every way out.
        const auto unwatch = qScopeGuard([&] { disconnect(watch); });
        Capture->RequestSources();
        // pactl blocks this thread: lists end, and the sinks' events arrive, before it looks.
        for (int i = 0; i < 4; ++i) {
            QProcess pactl;
            pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=velmo_capture_burst"});
            QVERIFY(pactl.waitForFinished(5000));
            const QString module = QString(pactl.readAllStandardOutput()).trimmed();
            QVERIFY(!module.isEmpty());
            QVERIFY(QProcess::execute("pactl", {"unload-module", module}) == 0);
        }
        QVERIFY(WaitUntil([&] { return !whole.empty() && !Listed(Capture->Sources(), "velmo_capture_burst.monitor"); },
                          2s));
        // Leaves time for lists still under way, which must be whole too.
        QTest::qWait(200);
        QCOMPARE(std::count(whole.begin(), whole.end(), false), 0);
    }

    // A source that comes and goes: the list follows it, and a capture of it waits for it to return.
    void chosenSourceThatGoesIsWaitedFor()
    {
        // Returns the module number that pactl prints, which unload needs later; it is empty when
        // loading failed.
        const auto load = [] {
            QProcess pactl;
            pactl.start("pactl", {"load-module", "module-null-sink", "sink_name=velmo_capture_extra"});
            pactl.waitForFinished(5000);
            return QString(pactl.readAllStandardOutput()).trimmed();
        };
        const auto unload = [](const QString& module) {
            return QProcess::execute("pactl", {"unload-module", module}) == 0;
        };
        const std::string extra = "velmo_capture_extra.monitor";
        Capture->RequestSources();
        QString module = load();
        QVERIFY(!module.isEmpty());
        // The list was requested just once, above; from here on it has to follow the server
        // unasked.
        QVERIFY(WaitUntil([&] { return Listed(Capture->Sources(), extra); }, 2s));

        Capture->Start(extra);
        QVERIFY(WaitUntil([&] { return Capture->Available() > 0; }, 4s));
        QVERIFY(unload(module));
        QVERIFY(WaitUntil([&] { return Capture->Problem() == PulseCapture::NoSourceText; }, 1s));
        QVERIFY(WaitUntil([&] { return !Listed(Capture->Sources(), extra); }, 1s));

        module = load();
        QVERIFY(!module.isEmpty());
        QVERIFY(WaitUntil([&] { return Capture->Problem().empty(); }, 2s));
        // Samples from before the source went may still be in the ring and would satisfy the check
        // below without any new capture.
        Capture->Discard();
        QVERIFY(WaitUntil([&] { return Capture->Available() > 0; }, 4s));
        Capture->Stop();
        QVERIFY(unload(module));
    }

    void frozenServerIsReported()
    {
        Capture->Start(Monitor());
        QVERIFY(WaitUntil([&] { return Capture->Available() > 0; }, 4s));
        const pid_t server = TestServer::Pid();
        // Guards the kill below: a pid of 0 or -1 would send the signal to a whole group of
        // processes, this one included.
        QVERIFY(server > 0);
        // A stopped process keeps its connections open but answers nothing, so the capture can
        // notice it only by the missing replies.
        QVERIFY(::kill(server, SIGSTOP) == 0);
        const auto frozen = Clock::now();
        // Kept in a variable and verified after SIGCONT, as a failing QVERIFY here would return
        // and leave the server stopped for the tests that follow.
        const bool shown = WaitUntil([&] { return Capture->Problem() == PulseCapture::NoAnswerText; }, 1s);
        const double after = std::chrono::duration<double, std::milli>(Clock::now() - frozen).count();
        ::kill(server, SIGCONT);
        QVERIFY(shown);
        qInfo("frozen server shown after %.0f ms", after);
        QVERIFY(WaitUntil([&] { return Capture->Problem().empty(); }, 1s));
        Capture->Stop();
    }

    // Last: leaves a restarted server behind.
    void captureResumesWithARestartedServer()
    {
        if (Environment("VELMO_TEST_PULSE_CMD").empty() || Environment("PULSE_RUNTIME_PATH").empty())
            QSKIP("VELMO_TEST_PULSE_CMD or PULSE_RUNTIME_PATH is not set");
        QSignalSpy listed(Capture.get(), &PulseCapture::SourcesListed);
        Capture->RequestSources();
        Capture->Start(Monitor());
        QVERIFY(WaitUntil([&] { return Capture->Available() > 0; }, 4s));
        QVERIFY(TestServer::Kill());
        const auto gone = Clock::now();
        QVERIFY(WaitUntil([&] { return Capture->Problem() == PulseCapture::NoServerText; }, 1s));
        qInfo("lost server shown after %.0f ms",
              std::chrono::duration<double, std::milli>(Clock::now() - gone).count());

        // Forgets the lists of the old server, so that the wait below is met only by one delivered
        // from here on.
        listed.clear();
        QVERIFY(TestServer::Start());
        QVERIFY(WaitUntil([&] { return Capture->Problem().empty(); }, 5s));
        // The list is delivered again for the new server.
        QVERIFY(WaitUntil([&] { return !listed.isEmpty(); }, 2s));
        // The capture was not started again, so a good fit shows that it took up the same source
        // by itself.
        const Fit fit = RecordTone(440, 0.5);
        QVERIFY2(std::fabs(fit.Frequency / 440 - 1) < 0.001, qPrintable(QString::number(fit.Frequency)));
        // 2% of the amplitude of 0.5, the same measure as in capturesTheToneWithoutGaps.
        QVERIFY2(fit.WorstError < 0.01, qPrintable(QString::number(fit.WorstError)));
        Capture->Stop();
    }
};

VELMO_TEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
