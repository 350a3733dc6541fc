/*
 * Checks that a Listener, fed in pieces through signals, ends with the same measurement as a
 * PitchMeter run over the whole signal at once. The tests render a pipe tone, push it through a
 * fake source that announces each piece, and let the Qt event loop run before they look at the
 * latest measurement or at the published ones. The target and the start come before the first
 * samples. The last test replaces the fake source with a real sound server and is skipped where
 * none is configured.
 */
#include "ListenRun.h"
#include "PipeSynth.h"
#include "common/VelmoTest.h"
#include "listen/Listener.h"
#include "listen/PitchMeter.h"
#include "listen/SampleSource.h"
#include "sound/PulseSampleSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned Rate = 48000;

// An unset variable comes back as an empty string, because a std::string must not be built from
// the null pointer getenv returns. Callers thus cannot tell unset from empty.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Hands out queued samples as a capture would, with no sound server.
class FakeSource : public SampleSource {
public:
    // The member function hides the constant of the same name, so the constant needs the leading
    // colons.
    unsigned Rate() const override { return ::Rate; }
    void Start(const std::string& name) override { Started = name, Running = true; }
    void Stop() override { Running = false; }
    std::size_t Read(float* dst, std::size_t max) override
    {
        // At never passes the end of Queue, so the subtraction cannot wrap around. With nothing
        // left n is 0, and the reader gets 0 back.
        const std::size_t n = std::min(max, Queue.size() - At);
        std::memcpy(dst, Queue.data() + At, n * sizeof(float));
        At += n;
        return n;
    }
    // Unread samples are skipped by moving At to the end; the vector keeps its contents, and
    // Left() becomes 0.
    void Discard() override { At = Queue.size(); }

    void Push(const float* samples, std::size_t count)
    {
        Queue.insert(Queue.end(), samples, samples + count);
        // The signal goes out after the insert, so a slot called directly already finds the new
        // samples.
        emit SamplesArrived();
    }
    std::size_t Left() const { return Queue.size() - At; }

    std::vector<float> Queue;
    std::size_t At = 0;
    std::string Started;
    bool Running = false;
};

PipeScene Pipe(double frequency, double seconds, bool room = true)
{
    PipeScene s;
    s.sampleRate = Rate;
    s.voices = {{PipeKind::Principal, frequency}};
    s.seconds = seconds;
    s.room = room;
    s.directToReverbDb = 6.0;
    return s;
}

// The doubles are compared exactly, without a tolerance: equal samples must give equal results
// however they were cut. A NaN on either side makes this false.
bool SameMeasurement(const Measurement& a, const Measurement& b)
{
    return a.valid == b.valid && a.steady == b.steady && a.octave == b.octave && a.twelfth == b.twelfth &&
           a.frequency == b.frequency && a.cents == b.cents && a.strobeTurns == b.strobeTurns && a.levelDb == b.levelDb;
}

}  // namespace

class TestListener : public QObject {
    Q_OBJECT
private slots:
    // Whatever the pieces the source delivers, the listener ends where a meter fed directly ends.
    void feedsTheMeterLikeADirectRun_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<int>("piece");
        QTest::newRow("+5 cents, 10 ms pieces") << 5.0 << 480;
        QTest::newRow("-12 cents, odd pieces") << -12.0 << 733;
        // Three seconds are 144000 samples, more than the 2.5 s (120000 samples) asked of the
        // renderer, so the loop pushes once.
        QTest::newRow("+0.4 cents, all at once") << 0.4 << int(Rate * 3);
    }
    void feedsTheMeterLikeADirectRun()
    {
        QFETCH(double, cents);
        QFETCH(int, piece);
        const double target = EqualKeyFrequency(33);
        const std::vector<float> samples = RenderPipes(Pipe(WithCents(target, cents), 2.5));

        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, samples);

        FakeSource source;
        Listener listener(source);
        listener.SetTarget(target);
        listener.Start("organ microphone");
        QCOMPARE(source.Started, std::string("organ microphone"));
        QSignalSpy published(&listener, &Listener::MeasurementChanged);
        // The last piece may be short, and min keeps it within the vector: 120000 samples in
        // pieces of 733 make 163 full pieces and one of 521.
        for (std::size_t at = 0; at < samples.size(); at += std::size_t(piece))
            source.Push(samples.data() + at, std::min(std::size_t(piece), samples.size() - at));
        QTRY_COMPARE(source.Left(), std::size_t(0));
        // An empty queue does not mean the last measurement is out yet; two publishing periods
        // leave time for it.
        QTest::qWait(2 * Listener::PublishMs);

        const Measurement& last = listener.Latest();
        QVERIFY(SameMeasurement(last, run.readings.back()));
        QVERIFY(last.valid);
        QVERIFY2(std::fabs(last.cents - cents) < 0.3, qPrintable(QString::number(last.cents)));
        QVERIFY(!published.isEmpty());
        QVERIFY(SameMeasurement(published.last().at(0).value<Measurement>(), last));
    }

    // Samples arriving every 5 ms are published at most every PublishMs.
    void publishesAtMostEveryThirtyMilliseconds()
    {
        FakeSource source;
        Listener listener(source);
        listener.SetTarget(440.0);
        listener.Start();
        const std::vector<float> samples = RenderPipes(Pipe(440.0, 1.0));
        QSignalSpy published(&listener, &Listener::MeasurementChanged);
        QElapsedTimer clock;
        clock.start();
        // At 48000 Hz 240 samples last 5 ms. A tail shorter than that is left out.
        for (std::size_t at = 0; at + 240 <= samples.size(); at += 240) {
            source.Push(samples.data() + at, 240);
            QTest::qWait(5);
        }
        QTest::qWait(2 * Listener::PublishMs);
        // Read after the final wait, so that the time covers every publication the spy has
        // counted. A slow machine raises the limit along with the time.
        const qint64 elapsed = clock.elapsed();
        QVERIFY(published.size() >= 3);
        // The extra 1 allows for a publication at the very start. With a period of 30 ms and 1060
        // ms elapsed, 35 + 1 = 36 are allowed.
        QVERIFY2(published.size() <= elapsed / Listener::PublishMs + 1,
                 qPrintable(QString("%1 in %2 ms").arg(published.size()).arg(elapsed)));
    }

    void stoppingOrANewTargetClearsTheMeasurement()
    {
        FakeSource source;
        Listener listener(source);
        listener.SetTarget(440.0);
        listener.Start();
        const std::vector<float> samples = RenderPipes(Pipe(WithCents(440.0, 3.0), 2.0));
        source.Push(samples.data(), samples.size());
        QTRY_VERIFY(listener.Latest().valid);

        const PitchTakeover takeover = listener.TakeOver(440.0);
        // No events are handled between the two calls, so both work from the same latest
        // measurement and can be compared exactly.
        const PitchTakeover expected = PitchTakeover::From(440.0, listener.Latest());
        QVERIFY(takeover.valid);
        QCOMPARE(takeover.exactA, expected.exactA);
        QCOMPARE(takeover.roundedA, expected.roundedA);

        listener.SetTarget(EqualKeyFrequency(34));
        // Checked without returning to the event loop: SetTarget itself has to clear the old
        // measurement.
        QVERIFY(!listener.Latest().valid);
        QCOMPARE(listener.Target(), EqualKeyFrequency(34));

        listener.Stop();
        QVERIFY(!source.Running);
        QVERIFY(!listener.Listening());
        QVERIFY(!listener.Latest().valid);
        QVERIFY(!listener.TakeOver(440.0).valid);
        // Nothing is heard while stopped.
        listener.SetTarget(440.0);
        // Push emits its signal whether or not the source is running, so it is the listener that
        // has to ignore these samples.
        source.Push(samples.data(), samples.size());
        QTest::qWait(100);
        QVERIFY(!listener.Latest().valid);
    }

    // A pipe-like tone played into the test server's sink is heard through its monitor.
    void hearsAToneThroughTheSoundServer()
    {
        const std::string sink = Environment("VELMO_TEST_PULSE_SINK");
        if (Environment("PULSE_SERVER").empty() || sink.empty())
            QSKIP("no test sound server");
        PulseSampleSource source;
        Listener listener(source);
        const double target = 440.0, cents = 5.0;
        listener.SetTarget(target);
        listener.Start(sink + ".monitor");
        // Keeps the steady measurement with the longest window; of equally long ones the latest
        // wins. Silence after the tone therefore cannot replace a good result with an invalid one.
        Measurement best;
        connect(&listener, &Listener::MeasurementChanged, this, [&](const Measurement& m) {
            if (m.valid && m.steady && m.window >= best.window)
                best = m;
        });
        QTest::qWait(300);  // the stream opens

        const std::vector<float> samples = RenderPipes(Pipe(WithCents(target, cents), 3.0, false));
        QProcess player;
        player.start("pacat", {"--playback", "--raw", "--format=float32le", "--channels=1",
                               QString("--rate=%1").arg(Rate), "-d", QString::fromStdString(sink)});
        QVERIFY(player.waitForStarted(2000));
        player.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size()) * qint64(sizeof(float)));
        // The end of its input tells the player to finish. Without it the process would wait for
        // more samples and the check below would time out.
        player.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(player.state() == QProcess::NotRunning, 8000);
        QTest::qWait(200);

        QVERIFY(best.valid);
        QCOMPARE(best.octave, 0);
        QVERIFY2(best.window > 1.0, qPrintable(QString::number(best.window)));
        QVERIFY2(std::fabs(best.cents - cents) < 0.5, qPrintable(QString::number(best.cents, 'f', 3)));
        // Five cents above 440 Hz is about 1.27 Hz. The limit of 0.02 beats per second equals some
        // 0.08 cent here, much tighter than the 0.5 cent allowed above.
        const double beats = WithCents(target, cents) - target;
        QVERIFY(std::fabs(best.beatsPerSecond - beats) < 0.02);
        qInfo("measured %+.3f cents (%.3f beats/s) over %.2f s", best.cents, best.beatsPerSecond, best.window);
        listener.Stop();
    }
};

VELMO_TEST_GUILESS_MAIN(TestListener)
#include "tst_listener.moc"
