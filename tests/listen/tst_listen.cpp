#include "ListenRun.h"
#include "PipeSynth.h"
#include "common/VelmoTest.h"
#include "listen/OnsetReader.h"
#include "listen/PitchMeter.h"
#include "listen/PitchTakeover.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(PipeKind)

namespace {

constexpr double Rate = 48000.0;

// A pipe that starts after a moment of room noise and sounds `seconds` in a reverberant church.
PipeScene Pipe(PipeKind kind, double frequency, double seconds, unsigned seed = 7)
{
    PipeScene s;
    s.sampleRate = Rate;
    s.voices = {{kind, frequency}};
    s.silenceBefore = 0.2;
    s.seconds = 0.2 + seconds;
    s.directToReverbDb = 6.0;  // the microphone near the pipe
    s.seed = seed;
    return s;
}

// The same pipe `from` cents off `target`, having sounded 2 s when the output starts (the room
// full when the tuner begins to move it), moved to `to` cents `changeAt` seconds in.
PipeScene MovedPipe(PipeKind kind, double target, double from, double to, double changeAt, double seconds,
                    unsigned seed = 7)
{
    PipeScene s = Pipe(kind, WithCents(target, from), seconds, seed);
    s.silenceBefore = 0.0;
    s.soundingBefore = 2.0;
    s.voices[0].changeAt = changeAt;
    s.voices[0].frequencyAfter = WithCents(target, to);
    return s;
}

// The first valid reading from `from` on more than 20 cents from what the pipe truly is
// against the relation it shows, described; empty when there is none.
QString WrongRelationReading(const ListenRun& run, double pipe, double target, std::size_t from = 0)
{
    for (std::size_t i = from; i < run.readings.size(); ++i) {
        const Measurement& m = run.readings[i];
        if (m.valid && std::fabs(m.cents - 1200.0 * std::log2(pipe / (m.relation * target))) > 20.0)
            return QStringLiteral("%1 s: %2 cent at relation %3")
                .arg(double(i + 1) * run.blockSeconds)
                .arg(m.cents)
                .arg(m.relation);
    }
    return {};
}

Measurement Listen(const PipeScene& scene, double target)
{
    PitchMeter meter(Rate);
    meter.SetTarget(target);
    return ListenRun(meter, RenderPipes(scene)).At(scene.seconds);
}

}

class TestListen : public QObject {
    Q_OBJECT
private slots:
    void readsTheDeviation_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("bound");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        // Bounds: the goals where bench_listen meets them (2 s: 0.05 cent, reed 0.1;
        // 0.5 s: 0.3 cent), wider for keys below 200 Hz, where it does not yet.
        QTest::newRow("open flue C +3 cents, 2 s") << flue << 0 << 2.0 << 3.0 << 2.0 << 0.1;
        QTest::newRow("open flue c -17.3, 2 s") << flue << 12 << 2.0 << -17.3 << 2.0 << 0.05;
        QTest::newRow("stopped flute g +21.1, 2 s") << flute << 19 << 2.0 << 21.1 << 2.0 << 0.05;
        QTest::newRow("stopped flute a' -17.3, 2 s") << flute << 33 << 2.0 << -17.3 << 2.0 << 0.05;
        QTest::newRow("reed c' +30, 2 s") << reed << 24 << 2.0 << 30.0 << 2.0 << 0.1;
        // Its upper harmonics lie in the noise, which must not pull the reading to the target.
        QTest::newRow("open flue 2' e''' -17.3, 2 s") << flue << 40 << 8.0 << -17.3 << 2.0 << 0.03;
        QTest::newRow("open flue g''' -30, 0.5 s") << flue << 55 << 2.0 << -30.0 << 0.5 << 0.3;
        QTest::newRow("stopped flute c' -30, 0.5 s") << flute << 24 << 2.0 << -30.0 << 0.5 << 0.3;
        QTest::newRow("reed g'' -0.7, 0.5 s") << reed << 43 << 2.0 << -0.7 << 0.5 << 0.3;
        QTest::newRow("open flue 2' e'' +0.7, 0.5 s") << flue << 28 << 8.0 << 0.7 << 0.5 << 0.3;
        QTest::newRow("stopped flute 16' C +9.4, 2 s") << flute << 0 << 1.0 << 9.4 << 2.0 << 0.2;
        // The room still filling with the new pipe after it starts turns a low pipe's phase
        // for a good second; 0.07 cent off when the first half second weighed in as much.
        QTest::newRow("stopped flute G +30, 2 s") << flute << 7 << 2.0 << 30.0 << 2.0 << 0.05;
        QTest::newRow("reed C -6.1, 0.5 s") << reed << 0 << 2.0 << -6.1 << 0.5 << 1.0;
    }
    void readsTheDeviation()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, rankFactor);
        QFETCH(double, cents);
        QFETCH(double, seconds);
        QFETCH(double, bound);
        const double target = EqualKeyFrequency(key, rankFactor);
        const double pipe = WithCents(target, cents);
        const Measurement m = Listen(Pipe(kind, pipe, seconds), target);
        QVERIFY(m.valid);
        QCOMPARE(m.relation, 1.0);
        QVERIFY2(std::fabs(m.cents - cents) <= bound, qPrintable(QString::number(m.cents, 'f', 3)));
        // The beats against the target are the same deviation in Hz.
        QVERIFY(std::fabs(m.beatsPerSecond - (pipe - target)) <= target * (std::exp2(bound / 1200.0) - 1.0));
        QVERIFY(std::fabs(m.frequency - pipe) <= pipe * (std::exp2(bound / 1200.0) - 1.0));
    }

    // A clean tone holds nothing but the pipe's pitch, so even half a second after
    // a low pipe starts far from the target the reading must be that pitch; the
    // channels' low-pass filling up after the start must not pull it to the target.
    void readsACleanLowPipeSoonAfterItStarts_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("cents");
        QTest::newRow("stopped flute 16' C +30") << PipeKind::StoppedFlute << 0 << 1.0 << 30.0;
        QTest::newRow("open flue 16' C -17.3") << PipeKind::Principal << 0 << 1.0 << -17.3;
        QTest::newRow("reed C +21.1") << PipeKind::Reed << 0 << 2.0 << 21.1;
    }
    void readsACleanLowPipeSoonAfterItStarts()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, rankFactor);
        QFETCH(double, cents);
        const double target = EqualKeyFrequency(key, rankFactor);
        PipeScene s = Pipe(kind, WithCents(target, cents), 0.5);
        s.room = false;
        s.wobble = 0.0;
        s.snrDb = 200.0;
        const Measurement m = Listen(s, target);
        QVERIFY(m.valid);
        QVERIFY2(std::fabs(m.cents - cents) <= 0.05, qPrintable(QString::number(m.cents, 'f', 3)));
    }

    // A low open flue's upper harmonics sit near the noise and count or not as their power
    // passes the threshold; each such change of weight must not leave that harmonic's
    // momentary phase noise in the reading (it did, by up to 0.1 cent after 3 s).
    void readsALowPipeInPlainNoise_data()
    {
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("cents");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("16' C +9.4, noise 2") << 1.0 << 9.4 << 2u;
        QTest::newRow("16' C +9.4, noise 3") << 1.0 << 9.4 << 3u;
        QTest::newRow("16' C +9.4, noise 5") << 1.0 << 9.4 << 5u;
        QTest::newRow("16' C +2.9, noise 3") << 1.0 << 2.9 << 3u;
        QTest::newRow("8' C +9.4, noise 6") << 2.0 << 9.4 << 6u;
    }
    void readsALowPipeInPlainNoise()
    {
        QFETCH(double, rankFactor);
        QFETCH(double, cents);
        QFETCH(unsigned, seed);
        const double target = EqualKeyFrequency(0, rankFactor);
        PipeScene s;
        s.sampleRate = Rate;
        s.voices = {{PipeKind::Principal, WithCents(target, cents)}};
        s.seconds = 3.0;
        s.room = false;
        s.wobble = 0.0;
        s.seed = seed;
        const Measurement m = Listen(s, target);
        QVERIFY(m.valid);
        QVERIFY2(std::fabs(m.cents - cents) <= 0.03, qPrintable(QString::number(m.cents - cents, 'f', 3)));
    }

    // A 16' pipe in the church two seconds after it started: the room turns each
    // harmonic's phase slowly and by its own amount, and a harmonic whose short steps
    // scatter little may still wander far; weighing by the scatter alone left these
    // 0.07-0.13 cent off.
    void readsALowPipeInTheRoom_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("directToReverbDb");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("-0.7, near the pipe") << -0.7 << 6.0 << 37u;
        QTest::newRow("+2.9, in the room") << 2.9 << 0.0 << 38u;
        QTest::newRow("+9.4, in the room") << 9.4 << 0.0 << 39u;
        QTest::newRow("-0.7, in the room") << -0.7 << 0.0 << 3036u;
    }
    void readsALowPipeInTheRoom()
    {
        QFETCH(double, cents);
        QFETCH(double, directToReverbDb);
        QFETCH(unsigned, seed);
        const double target = EqualKeyFrequency(0, 1.0);
        PipeScene s;
        s.sampleRate = Rate;
        s.voices = {{PipeKind::Principal, WithCents(target, cents)}};
        s.silenceBefore = 0.3;
        s.seconds = 2.3;
        s.directToReverbDb = directToReverbDb;
        s.seed = seed;
        const Measurement m = Listen(s, target);
        QVERIFY(m.valid);
        QVERIFY2(std::fabs(m.cents - cents) <= 0.05, qPrintable(QString::number(m.cents - cents, 'f', 3)));
    }

    // A low pipe already sounding when its key is chosen: the room is full of the steady
    // tone, and what turns each harmonic's phase is the wind's wobble heard through it.
    // Weighing the harmonics by the scatter of their steps alone for the first 1.5 s left
    // these 0.31-0.60 cent off half a second after the key was chosen.
    void readsALowPipeAlreadySounding_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("directToReverbDb");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("open flue C -0.7, in the room") << PipeKind::Principal << 2.0 << -0.7 << 0.0 << 10u;
        QTest::newRow("stopped flute C -0.7, near the pipe") << PipeKind::StoppedFlute << 2.0 << -0.7 << 6.0 << 11u;
        QTest::newRow("stopped flute 16' C +9.4, in the room") << PipeKind::StoppedFlute << 1.0 << 9.4 << 0.0 << 9u;
    }
    void readsALowPipeAlreadySounding()
    {
        QFETCH(PipeKind, kind);
        QFETCH(double, rankFactor);
        QFETCH(double, cents);
        QFETCH(double, directToReverbDb);
        QFETCH(unsigned, seed);
        const double target = EqualKeyFrequency(0, rankFactor);
        PipeScene s = Pipe(kind, WithCents(target, cents), 0.5, seed);
        s.silenceBefore = 0.0;
        s.soundingBefore = 2.0;
        s.seconds = 0.5;
        s.directToReverbDb = directToReverbDb;
        const Measurement m = Listen(s, target);
        QVERIFY(m.valid);
        QCOMPARE(m.relation, 1.0);
        QVERIFY2(std::fabs(m.cents - cents) <= 0.25, qPrintable(QString::number(m.cents - cents, 'f', 3)));
    }

    void silenceAndNoiseAreNoPitch_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("room");
        QTest::newRow("digital silence") << 0.0 << false;
        QTest::newRow("quiet hiss") << 0.001 << false;
        QTest::newRow("loud noise") << 0.3 << false;
        QTest::newRow("noise in the room") << 0.1 << true;
    }
    void silenceAndNoiseAreNoPitch()
    {
        QFETCH(double, level);
        QFETCH(bool, room);
        PipeScene s;
        s.seconds = 1.5;
        s.snrDb = 0.0;
        s.level = level;
        s.room = room;
        for (int key : {0, 33, 55}) {
            PitchMeter meter(Rate);
            meter.SetTarget(EqualKeyFrequency(key));
            const ListenRun run(meter, RenderPipes(s));
            for (const Measurement& m : run.readings)
                QVERIFY(!m.valid);
        }
    }

    void noTargetIsNoPitch()
    {
        PitchMeter meter(Rate);
        const ListenRun run(meter, RenderPipes(Pipe(PipeKind::Principal, 440.0, 0.5)));
        QVERIFY(!run.At(0.7).valid);
    }

    // A pipe an octave or a twelfth from the key is named so, with its small deviation.
    void pipeAnOctaveOrTwelfthAway_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("pipeRankFactor");
        QTest::addColumn<double>("cents");
        QTest::addColumn<int>("octave");
        QTest::addColumn<int>("twelfth");
        QTest::newRow("4' open flue against 8' C") << PipeKind::Principal << 0 << 4.0 << 4.2 << 1 << 0;
        QTest::newRow("4' reed against 8' a'") << PipeKind::Reed << 33 << 4.0 << -2.5 << 1 << 0;
        QTest::newRow("2' flute against 8' c'") << PipeKind::StoppedFlute << 24 << 8.0 << 1.5 << 2 << 0;
        // A reed's strong harmonics lie far above a low key's; they must be in the band the
        // relations are compared over.
        QTest::newRow("2' reed against 8' C") << PipeKind::Reed << 0 << 8.0 << 21.1 << 2 << 0;
        QTest::newRow("2' reed against 8' G") << PipeKind::Reed << 7 << 8.0 << 9.4 << 2 << 0;
        QTest::newRow("2' reed against 8' c") << PipeKind::Reed << 12 << 8.0 << 30.0 << 2 << 0;
        QTest::newRow("16' open flue against 8' c") << PipeKind::Principal << 12 << 1.0 << -7.0 << -1 << 0;
        // Below the key the pipe's own harmonics must be heard between those of the key.
        QTest::newRow("16' stopped flute against 8' G") << PipeKind::StoppedFlute << 7 << 1.0 << -3.0 << -1 << 0;
        QTest::newRow("16' reed against 8' c") << PipeKind::Reed << 12 << 1.0 << 5.0 << -1 << 0;
        QTest::newRow("32' stopped flute against 8' c'") << PipeKind::StoppedFlute << 24 << 0.5 << -4.0 << -2 << 0;
        QTest::newRow("open flue a twelfth below 8' g") << PipeKind::Principal << 19 << 2.0 / 3.0 << 2.0 << 0 << -1;
        QTest::newRow("2 2/3' flute against 8' g") << PipeKind::StoppedFlute << 19 << 6.0 << 3.3 << 0 << 1;
    }
    void pipeAnOctaveOrTwelfthAway()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, pipeRankFactor);
        QFETCH(double, cents);
        QFETCH(int, octave);
        QFETCH(int, twelfth);
        const double target = EqualKeyFrequency(key);
        const double pipe = WithCents(EqualKeyFrequency(key, pipeRankFactor), cents);
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(Pipe(kind, pipe, 1.0)));
        // Not even the first readings may show the pipe as if it sounded the key itself.
        for (const Measurement& early : run.readings)
            QVERIFY(!early.valid || early.relation == std::exp2(octave) * std::pow(3.0, twelfth));
        const Measurement& m = run.readings.back();
        QVERIFY(m.valid);
        QCOMPARE(m.octave, octave);
        QCOMPARE(m.twelfth, twelfth);
        QCOMPARE(m.relation, std::exp2(octave) * std::pow(3.0, twelfth));
        QVERIFY2(std::fabs(m.cents - cents) <= 0.3, qPrintable(QString::number(m.cents, 'f', 3)));
        QVERIFY(std::fabs(m.beatsPerSecond - (pipe - m.relation * target)) <= pipe * (std::exp2(0.3 / 1200.0) - 1.0));
    }

    // In some rooms a stopped flute's fundamental is all but cancelled where the microphone
    // stands, and its 3rd harmonic rules the sound as a pipe a twelfth up would; its 5th and
    // 7th, no harmonics of such a pipe, still say which it is. Rooms drawn where that happens,
    // and one where a pipe two octaves up splashes its onset about the key's harmonics.
    void aStoppedFluteIsHeardAtItsOwnRelationInAnyRoom_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("directToReverbDb");
        QTest::addColumn<unsigned>("seed");
        QTest::newRow("g' +30, near the pipe") << 31 << 2.0 << 1.0 << 30.0 << 6.0 << 174550u;
        QTest::newRow("g' -17.3, near the pipe") << 31 << 2.0 << 1.0 << -17.3 << 6.0 << 109779u;
        QTest::newRow("c''' +2.9, near the pipe") << 48 << 2.0 << 1.0 << 2.9 << 6.0 << 160126u;
        QTest::newRow("G -17.3, far") << 7 << 2.0 << 1.0 << -17.3 << 0.0 << 154149u;
        QTest::newRow("c +9.4, far") << 12 << 2.0 << 1.0 << 9.4 << 0.0 << 123929u;
        QTest::newRow("4' against 16' C +2.9, far") << 0 << 1.0 << 4.0 << 2.9 << 0.0 << 122209u;
    }
    void aStoppedFluteIsHeardAtItsOwnRelationInAnyRoom()
    {
        QFETCH(int, key);
        QFETCH(double, rankFactor);
        QFETCH(double, ratio);
        QFETCH(double, cents);
        QFETCH(double, directToReverbDb);
        QFETCH(unsigned, seed);
        const double target = EqualKeyFrequency(key, rankFactor);
        PipeScene s = Pipe(PipeKind::StoppedFlute, WithCents(ratio * target, cents), 2.0, seed);
        s.silenceBefore = 0.3;
        s.seconds = 2.3;
        s.directToReverbDb = directToReverbDb;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        for (auto i = std::size_t(std::lround(0.8 / run.blockSeconds)); i < run.readings.size(); ++i) {
            const Measurement& m = run.readings[i];
            QVERIFY2(
                m.valid && m.relation == ratio,
                qPrintable(QStringLiteral("%1 s: %2 at relation %3")
                               .arg(double(i + 1) * run.blockSeconds)
                               .arg(m.valid ? QString::number(m.cents - cents, 'f', 3) : QStringLiteral("no reading"))
                               .arg(m.relation)));
        }
    }

    // In loud noise a harmonic lost in it must not pull the reading towards the key, nor
    // may the octave below, whose comb holds all of the pipe's harmonics and more noise
    // besides, pass for the pipe's own.
    void readsThroughLoudNoise_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("pipeRankFactor");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("snrDb");
        QTest::addColumn<int>("octave");
        QTest::addColumn<double>("rumbleHz");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        QTest::newRow("open flue c''' -20, 10 dB") << flue << 48 << 2.0 << -20.0 << 10.0 << 0 << 0.0;
        QTest::newRow("stopped flute g'' +15, 10 dB") << flute << 43 << 2.0 << 15.0 << 10.0 << 0 << 0.0;
        QTest::newRow("open flue c' -20, 3 dB") << flue << 24 << 2.0 << -20.0 << 3.0 << 0 << 0.0;
        QTest::newRow("stopped flute a' +15, 0 dB") << flute << 33 << 2.0 << 15.0 << 0.0 << 0 << 0.0;
        QTest::newRow("reed c''' +15, 0 dB") << reed << 48 << 2.0 << 15.0 << 0.0 << 0 << 0.0;
        QTest::newRow("open flue c' +3, 0 dB") << flue << 24 << 2.0 << 3.0 << 0.0 << 0 << 0.0;
        QTest::newRow("stopped flute g'' +3, 0 dB") << flute << 43 << 2.0 << 3.0 << 0.0 << 0 << 0.0;
        QTest::newRow("4' open flue against 8' c' +3, 0 dB") << flue << 24 << 4.0 << 3.0 << 0.0 << 1 << 0.0;
        // A blower's rumble: the noise through two poles at 100 Hz, where the octave below catches more of it.
        QTest::newRow("open flue c +7, rumble 10 dB") << flue << 12 << 2.0 << 7.0 << 10.0 << 0 << 100.0;
        QTest::newRow("stopped flute c -20, rumble 10 dB") << flute << 12 << 2.0 << -20.0 << 10.0 << 0 << 100.0;
        QTest::newRow("reed c -20, rumble 10 dB") << reed << 12 << 2.0 << -20.0 << 10.0 << 0 << 100.0;
        QTest::newRow("open flue C +7, rumble 10 dB") << flue << 0 << 2.0 << 7.0 << 10.0 << 0 << 100.0;
        // Rumble through 30 Hz: the comb two octaves or a twelfth below catches it, while
        // the pipe's harmonics fill only every second or third of its channels.
        QTest::newRow("open flue c +7, rumble 30 Hz 6 dB") << flue << 12 << 2.0 << 7.0 << 6.0 << 0 << 30.0;
        QTest::newRow("stopped flute c -20, rumble 30 Hz 3 dB") << flute << 12 << 2.0 << -20.0 << 3.0 << 0 << 30.0;
        QTest::newRow("reed c -20, rumble 30 Hz 3 dB") << reed << 12 << 2.0 << -20.0 << 3.0 << 0 << 30.0;
        // At the lowest keys rumble sends the finder back and forth between the key and the
        // relations below it, faster than those can be judged, and the pipe was never read.
        QTest::newRow("open flue C +7, rumble 30 Hz 3 dB") << flue << 0 << 2.0 << 7.0 << 3.0 << 0 << 30.0;
        QTest::newRow("reed C -20, rumble 30 Hz 6 dB") << reed << 0 << 2.0 << -20.0 << 6.0 << 0 << 30.0;
        QTest::newRow("stopped flute G -20, rumble 60 Hz 6 dB") << flute << 7 << 2.0 << -20.0 << 6.0 << 0 << 60.0;
        QTest::newRow("open flue c +7, rumble 60 Hz 6 dB") << flue << 12 << 2.0 << 7.0 << 6.0 << 0 << 60.0;
        QTest::newRow("reed G +7, rumble 30 Hz 10 dB") << reed << 7 << 2.0 << 7.0 << 10.0 << 0 << 30.0;
        // A rumble as loud as the pipe, or 3 dB below: the comb of a relation below catches
        // it best, but its own harmonics are no lines, so the finder stays at the key.
        QTest::newRow("open flue C -20, rumble 60 Hz 0 dB") << flue << 0 << 2.0 << -20.0 << 0.0 << 0 << 60.0;
        QTest::newRow("open flue G +7, rumble 100 Hz 0 dB") << flue << 7 << 2.0 << 7.0 << 0.0 << 0 << 100.0;
        QTest::newRow("open flue c -20, rumble 100 Hz 0 dB") << flue << 12 << 2.0 << -20.0 << 0.0 << 0 << 100.0;
        QTest::newRow("stopped flute G +7, rumble 60 Hz 3 dB") << flute << 7 << 2.0 << 7.0 << 3.0 << 0 << 60.0;
        QTest::newRow("stopped flute G +7, rumble 100 Hz 3 dB") << flute << 7 << 2.0 << 7.0 << 3.0 << 0 << 100.0;
        QTest::newRow("stopped flute c -20, rumble 100 Hz 3 dB") << flute << 12 << 2.0 << -20.0 << 3.0 << 0 << 100.0;
        QTest::newRow("reed C -20, rumble 100 Hz 0 dB") << reed << 0 << 2.0 << -20.0 << 0.0 << 0 << 100.0;
        QTest::newRow("reed G +7, rumble 60 Hz 0 dB") << reed << 7 << 2.0 << 7.0 << 0.0 << 0 << 60.0;
        QTest::newRow("reed c +7, rumble 100 Hz 0 dB") << reed << 12 << 2.0 << 7.0 << 0.0 << 0 << 100.0;
    }
    void readsThroughLoudNoise()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, pipeRankFactor);
        QFETCH(double, cents);
        QFETCH(double, snrDb);
        QFETCH(int, octave);
        QFETCH(double, rumbleHz);
        const double target = EqualKeyFrequency(key);
        PipeScene s = Pipe(kind, WithCents(EqualKeyFrequency(key, pipeRankFactor), cents), 2.0);
        s.snrDb = snrDb;
        s.noiseCorner = rumbleHz;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        // Neither an octave nor a twelfth away.
        for (const Measurement& m : run.readings)
            QVERIFY2(!m.valid || m.relation == std::exp2(octave), qPrintable(QString::number(m.relation)));
        const Measurement& last = run.readings.back();
        QVERIFY(last.valid);
        QVERIFY2(std::fabs(last.cents - cents) <= 0.2, qPrintable(QString::number(last.cents, 'f', 3)));
    }

    // The neighbouring pipe pulled by mistake, or a pipe far out of tune: up to half a
    // semitone off the key it is read; further off it reads no pitch, or what it truly is
    // against the relation shown, never a small deviation at a wrong octave. (The first
    // readings of a pipe far off may stray by a few cents while the room fills.)
    void aPipeFarOffTheKeyIsNoWrongOctave_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("cents");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        QTest::newRow("reed 2' e''' +45") << reed << 40 << 8.0 << 45.0;
        QTest::newRow("open flue c' -45") << flue << 24 << 2.0 << -45.0;
        // The channels run through the silence before the pipe: its first periods are no reading.
        QTest::newRow("open flue 16' C +30") << flue << 0 << 1.0 << 30.0;
        QTest::newRow("reed 16' C -45") << reed << 0 << 1.0 << -45.0;
        QTest::newRow("reed g''' -60") << reed << 55 << 2.0 << -60.0;
        QTest::newRow("reed c, its neighbour H") << reed << 12 << 2.0 << -100.0;
        QTest::newRow("open flue c, its neighbour cs") << flue << 12 << 2.0 << 100.0;
        QTest::newRow("open flue c', its neighbour H") << flue << 24 << 2.0 << -100.0;
        QTest::newRow("stopped flute g, its neighbour fs") << flute << 19 << 2.0 << -100.0;
        QTest::newRow("reed c', a whole tone flat") << reed << 24 << 2.0 << -200.0;
        // Between the relations: every other harmonic on those of one of them, or one strong
        // harmonic on a channel while the strongest leaks in off its place.
        QTest::newRow("reed a', a whole tone sharp") << reed << 33 << 2.0 << 200.0;
        QTest::newRow("reed c''', a semitone and a half flat") << reed << 48 << 2.0 << -150.0;
        QTest::newRow("open flue c''', a whole tone sharp") << flue << 48 << 2.0 << 200.0;
        QTest::newRow("stopped flute G, 180 cents flat") << flute << 7 << 2.0 << -180.0;
        QTest::newRow("stopped flute g, 165 cents sharp") << flute << 19 << 2.0 << 165.0;
        // Below 200 Hz: only the pipe's second or third harmonic sits on a channel of two
        // octaves or a twelfth below, and its fundamental leaks into another one off its place.
        QTest::newRow("stopped flute G, 195 cents sharp") << flute << 7 << 2.0 << 195.0;
        QTest::newRow("reed c, 195 cents sharp") << reed << 12 << 2.0 << 195.0;
        QTest::newRow("reed g, 195 cents sharp") << reed << 19 << 2.0 << 195.0;
    }
    void aPipeFarOffTheKeyIsNoWrongOctave()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, rankFactor);
        QFETCH(double, cents);
        const double target = EqualKeyFrequency(key, rankFactor);
        const double pipe = WithCents(target, cents);
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(Pipe(kind, pipe, 1.5)));
        const QString wrong = WrongRelationReading(run, pipe, target);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const Measurement& last = run.readings.back();
        if (std::fabs(cents) < 50.0) {
            QVERIFY(last.valid);
            QCOMPARE(last.relation, 1.0);
            QVERIFY2(std::fabs(last.cents - cents) <= 0.1, qPrintable(QString::number(last.cents, 'f', 3)));
        }
    }

    // The tuner sounds the pipe in tune, then the one beside it: the relation already
    // named is kept while the finder sees both pitches, and nothing else is shown for it.
    void aPipeExchangedForOneFarOffIsNoWrongReading_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("cents");
        QTest::newRow("open flue c''', a whole tone sharp") << PipeKind::Principal << 48 << 200.0;
        QTest::newRow("stopped flute c', 180 cents flat") << PipeKind::StoppedFlute << 24 << -180.0;
        QTest::newRow("reed c', 165 cents sharp") << PipeKind::Reed << 24 << 165.0;
        QTest::newRow("reed d'', a semitone and a half flat") << PipeKind::Reed << 38 << -150.0;
    }
    void aPipeExchangedForOneFarOffIsNoWrongReading()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, cents);
        const double target = EqualKeyFrequency(key);
        const double pipe = WithCents(target, cents);
        PipeScene s = Pipe(kind, target, 2.0);
        s.silenceBefore = 0.0;
        s.soundingBefore = 2.0;
        s.voices[0].changeAt = 1.0;
        s.voices[0].frequencyAfter = pipe;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        QVERIFY(run.At(0.9).valid);
        QCOMPARE(run.At(0.9).relation, 1.0);
        // The reading may pass through the pitches between for a moment after the change.
        const QString wrong = WrongRelationReading(run, pipe, target, std::size_t(std::lround(1.3 / run.blockSeconds)));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Two pipes a few cents apart beat: the meter says so, or reads between them, never elsewhere.
    void celesteIsNotAConfidentWrongNumber_data()
    {
        QTest::addColumn<double>("second");
        QTest::addColumn<double>("secondAmplitude");
        QTest::newRow("equal pipes 6 cents apart") << 6.0 << 1.0;
        QTest::newRow("weaker second pipe 4 cents apart") << -4.0 << 0.6;
        QTest::newRow("equal pipes 15 cents apart") << 15.0 << 1.0;
    }
    void celesteIsNotAConfidentWrongNumber()
    {
        QFETCH(double, second);
        QFETCH(double, secondAmplitude);
        const double target = EqualKeyFrequency(33);
        PipeScene s = Pipe(PipeKind::Principal, target, 2.0);
        s.voices.push_back({PipeKind::Principal, WithCents(target, second), secondAmplitude});
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        const double low = std::min(0.0, second) - 0.3, high = std::max(0.0, second) + 0.3;
        int steady = 0;
        for (const Measurement& m : run.readings)
            if (m.valid && m.steady) {
                ++steady;
                QVERIFY2(m.cents >= low && m.cents <= high, qPrintable(QString::number(m.cents, 'f', 3)));
            }
        // Beating this deep cannot pass as one steady tone for long.
        QVERIFY2(steady < int(run.readings.size()) / 4, qPrintable(QString::number(steady)));
    }

    void oneSteadyPipeIsSteady()
    {
        PipeScene s = Pipe(PipeKind::Principal, WithCents(220.0, 5.0), 1.0);
        s.silenceBefore = 0.0;
        s.soundingBefore = 2.0;
        const Measurement m = Listen(s, 220.0);
        QVERIFY(m.valid);
        QVERIFY(m.steady);
    }

    // Where the microphone hears as much of the room as of the pipe, the harmonics of one
    // pipe still agree well enough for the reading to be shown steady.
    void aLowPipeHeardFromAfarIsSteady_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("rt60");
        QTest::newRow("reed 16' C -30, RT60 2 s") << PipeKind::Reed << -30.0 << 2.0;
        QTest::newRow("reed 16' C -30, RT60 5 s") << PipeKind::Reed << -30.0 << 5.0;
        QTest::newRow("open flue 16' C +30, RT60 2 s") << PipeKind::Principal << 30.0 << 2.0;
    }
    void aLowPipeHeardFromAfarIsSteady()
    {
        QFETCH(PipeKind, kind);
        QFETCH(double, cents);
        QFETCH(double, rt60);
        const double target = EqualKeyFrequency(0, 1.0);
        PipeScene s = Pipe(kind, WithCents(target, cents), 2.0);
        s.directToReverbDb = 0.0;
        s.rt60 = rt60;
        const Measurement m = Listen(s, target);
        QVERIFY(m.valid);
        QVERIFY(m.steady);
    }

    // Under a blower's rumble a harmonic of a 16' pipe may hold more rumble than pipe, and
    // pull the reading off by cents (by up to 37 here) while it looks steady: such a
    // reading may be shown, but never as steady.
    void rumbleIsNoSteadyWrongNumber_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("snrDb");
        QTest::addColumn<double>("rumbleHz");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        QTest::newRow("open flue -20, 100 Hz, 0 dB") << flue << -20.0 << 0.0 << 100.0;
        QTest::newRow("open flue -20, 60 Hz, 3 dB") << flue << -20.0 << 3.0 << 60.0;
        QTest::newRow("stopped flute -20, 60 Hz, 3 dB") << flute << -20.0 << 3.0 << 60.0;
        QTest::newRow("stopped flute +7, 100 Hz, 6 dB") << flute << 7.0 << 6.0 << 100.0;
        QTest::newRow("stopped flute +7, 30 Hz, 0 dB") << flute << 7.0 << 0.0 << 30.0;
        QTest::newRow("reed -20, 100 Hz, 0 dB") << reed << -20.0 << 0.0 << 100.0;
    }
    void rumbleIsNoSteadyWrongNumber()
    {
        QFETCH(PipeKind, kind);
        QFETCH(double, cents);
        QFETCH(double, snrDb);
        QFETCH(double, rumbleHz);
        const double target = EqualKeyFrequency(0, 1.0);
        PipeScene s = Pipe(kind, WithCents(target, cents), 2.0);
        s.snrDb = snrDb;
        s.noiseCorner = rumbleHz;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        for (std::size_t i = 0; i < run.readings.size(); ++i) {
            const Measurement& m = run.readings[i];
            QVERIFY2(!m.valid || !m.steady || std::fabs(m.cents - cents) <= 1.0,
                     qPrintable(QStringLiteral("%1 s: %2 cent").arg(double(i + 1) * run.blockSeconds).arg(m.cents)));
        }
    }

    // The tuner moves the pipe: the reading follows most of the way within 150 ms.
    void followsAChange_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("within");
        QTest::addColumn<double>("directToReverbDb");
        QTest::addColumn<unsigned>("seed");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        // The lowest keys need longer: the room's wander of their phase hides a small step.
        QTest::newRow("C -12 to -4") << flue << 0 << -12.0 << -4.0 << 0.25 << 6.0 << 7u;
        QTest::newRow("c' -3 to +4") << flue << 24 << -3.0 << 4.0 << 0.15 << 6.0 << 7u;
        QTest::newRow("a' +5 to -1") << flue << 33 << 5.0 << -1.0 << 0.15 << 6.0 << 7u;
        QTest::newRow("g''' -20 to +10") << flue << 55 << -20.0 << 10.0 << 0.15 << 6.0 << 7u;
        // A small step of a low stopped flute leaves the line so slowly that the line's own
        // wander could grow as fast: late, but it must show.
        QTest::newRow("stopped flute C -30 to -33") << flute << 0 << -30.0 << -33.0 << 0.6 << 6.0 << 7u;
        // As far from the pipe as the reverberation, the old pitch rings as loud as the
        // new one sounds: read past it, the reading follows as quickly (the line alone
        // needed 0.16 to 0.35 s in each of these).
        QTest::newRow("far: C -12 to -4") << flue << 0 << -12.0 << -4.0 << 0.15 << 0.0 << 7u;
        QTest::newRow("far: c' -3 to +4") << flue << 24 << -3.0 << 4.0 << 0.15 << 0.0 << 8u;
        QTest::newRow("far: a' +5 to -1") << flue << 33 << 5.0 << -1.0 << 0.15 << 0.0 << 9u;
        QTest::newRow("far: stopped flute c' -10 to 0") << flute << 24 << -10.0 << 0.0 << 0.15 << 0.0 << 7u;
        QTest::newRow("far: reed G +21.1 to +6.1") << reed << 7 << 21.1 << 6.1 << 0.15 << 0.0 << 8u;
        QTest::newRow("far: reed c -5 to +5") << reed << 12 << -5.0 << 5.0 << 0.15 << 0.0 << 8u;
    }
    void followsAChange()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, within);
        QFETCH(double, directToReverbDb);
        QFETCH(unsigned, seed);
        const double target = EqualKeyFrequency(key);
        PipeScene s = MovedPipe(kind, target, from, to, 1.4, 2.0, seed);
        s.directToReverbDb = directToReverbDb;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        QVERIFY(std::fabs(run.At(1.4).cents - from) < 1.0);
        for (double t = 1.4 + within; t <= 2.2; t += 0.01) {
            const Measurement& m = run.At(t);
            QVERIFY(m.valid);
            // The room still rings with the old pitch for a while.
            QVERIFY2(std::fabs(m.cents - to) <= std::max(0.3, 0.25 * std::fabs(to - from)),
                     qPrintable(QString("%1 s: %2").arg(t).arg(m.cents)));
        }
    }

    // After the pipe is moved the reading closes in on the new pitch while the room still
    // rings with the old one, at first by a third of the step or more: it is shown steady
    // only once it has settled, and settle it does.
    void aMovedPipeIsSteadyOnlySettled_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("rankFactor");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        QTest::newRow("open flue C -0.7 to +8.3") << flue << 0 << 2.0 << -0.7 << 8.3;
        QTest::newRow("open flue 16' C +21.1 to +6.1") << flue << 0 << 1.0 << 21.1 << 6.1;
        QTest::newRow("open flue a' +2.9 to -8.1") << flue << 33 << 2.0 << 2.9 << -8.1;
        QTest::newRow("open flue g''' -30 to -33") << flue << 55 << 2.0 << -30.0 << -33.0;
        QTest::newRow("stopped flute c -0.7 to +8.3") << flute << 12 << 2.0 << -0.7 << 8.3;
        QTest::newRow("stopped flute g +2.9 to -8.1") << flute << 19 << 2.0 << 2.9 << -8.1;
        QTest::newRow("stopped flute c''' +2.9 to -8.1") << flute << 48 << 2.0 << 2.9 << -8.1;
        QTest::newRow("stopped flute g''' -30 to -33") << flute << 55 << 2.0 << -30.0 << -33.0;
        QTest::newRow("reed 16' C -30 to -33") << reed << 0 << 1.0 << -30.0 << -33.0;
        QTest::newRow("reed G +21.1 to +6.1") << reed << 7 << 2.0 << 21.1 << 6.1;
        QTest::newRow("reed 2' C +2.9 to -8.1") << reed << 0 << 8.0 << 2.9 << -8.1;
    }
    void aMovedPipeIsSteadyOnlySettled()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, rankFactor);
        QFETCH(double, from);
        QFETCH(double, to);
        const double target = EqualKeyFrequency(key, rankFactor);
        const PipeScene s = MovedPipe(kind, target, from, to, 1.0, 2.5);
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        double worst = 0.0;
        for (std::size_t i = 0; i < run.readings.size(); ++i) {
            const Measurement& m = run.readings[i];
            const double t = double(i + 1) * run.blockSeconds;
            // Only readings of a stretch begun at the change (a restart keeps 30 ms before it).
            if (m.valid && m.steady && m.window < t - 0.95)
                worst = std::max(worst, std::fabs(m.cents - to) / std::fabs(to - from));
        }
        QVERIFY2(worst <= 0.1, qPrintable(QString::number(worst)));
        QVERIFY(run.At(2.5).valid && run.At(2.5).steady);
    }

    // A tuner may push a slide or drive a stopper in over a fraction of a second rather than
    // tap it: half a second after the pipe stops moving it is read as closely as after a tap.
    void readsASlidPipeOnceItStops_data()
    {
        QTest::addColumn<PipeKind>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        const auto flue = PipeKind::Principal, flute = PipeKind::StoppedFlute, reed = PipeKind::Reed;
        QTest::newRow("open flue a' +30 to +13") << flue << 33 << 30.0 << 13.0;
        QTest::newRow("open flue c''' +9.4 to +22.4") << flue << 48 << 9.4 << 22.4;
        QTest::newRow("stopped flute g' +21.1 to +6.1") << flute << 31 << 21.1 << 6.1;
        QTest::newRow("stopped flute d'' +30 to +13") << flute << 38 << 30.0 << 13.0;
        QTest::newRow("reed g' +30 to +13") << reed << 31 << 30.0 << 13.0;
        QTest::newRow("reed a' +21.1 to +6.1") << reed << 33 << 21.1 << 6.1;
    }
    void readsASlidPipeOnceItStops()
    {
        QFETCH(PipeKind, kind);
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, to);
        const double target = EqualKeyFrequency(key);
        PipeScene s = MovedPipe(kind, target, from, to, 1.0, 2.6);
        s.voices[0].changeSeconds = 0.3;
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(s));
        for (double t = 1.8; t <= 2.6; t += 0.01) {
            const Measurement& m = run.At(t);
            QVERIFY2(m.valid && std::fabs(m.cents - to) <= 0.2, qPrintable(QString("%1 s: %2").arg(t).arg(m.cents)));
        }
    }

    // The strobe phase turns by the beats: forward when sharp, backward when flat.
    void strobeTurnsWithTheBeats_data()
    {
        QTest::addColumn<double>("cents");
        QTest::newRow("sharp") << 8.0;
        QTest::newRow("flat") << -3.0;
        QTest::newRow("4' pipe, flat") << -1200.0 - 5.0;
    }
    void strobeTurnsWithTheBeats()
    {
        QFETCH(double, cents);
        const double target = EqualKeyFrequency(21);
        const double pipe = WithCents(target, cents);
        PitchMeter meter(Rate);
        meter.SetTarget(target);
        const ListenRun run(meter, RenderPipes(Pipe(PipeKind::StoppedFlute, pipe, 1.5)));
        const Measurement& a = run.At(1.0);
        const Measurement& b = run.At(1.7);
        QVERIFY(a.valid && b.valid);
        const double beats = pipe - b.relation * target;
        QVERIFY(std::fabs((b.strobeTurns - a.strobeTurns) / 0.7 - beats) <= 0.02 * std::fabs(beats));
    }

    // "Neem toonhoogte over" against an independent sum: the target is proportional to a',
    // apart from a celeste's detuning in Hertz.
    void takeoverFromAMeasurement_data()
    {
        QTest::addColumn<double>("currentA");
        QTest::addColumn<double>("relation");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("offsetHz");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("exactA");
        QTest::addColumn<double>("roundedA");
        QTest::newRow("a' 3 Hz sharp") << 440.0 << 1.0 << 440.0 << 0.0 << 443.0 << 443.0 << 443.0;
        QTest::newRow("C at 415, pipe 65.0")
            << 415.0 << 1.0 << 61.6929 << 0.0 << 65.0 << 415.0 * 65.0 / 61.6929 << 437.2;
        QTest::newRow("4' pipe against 8' c'")
            << 440.0 << 2.0 << 261.6256 << 0.0 << 524.0 << 440.0 * 262.0 / 261.6256 << 440.6;
        QTest::newRow("twelfth") << 465.0 << 3.0 << 100.0 << 0.0 << 299.0 << 463.45 << 463.5;
        // C sounds 65.4064 Hz at 440 and the celeste adds 5 Hz to it.
        QTest::newRow("celeste +5 Hz at C")
            << 440.0 << 1.0 << 70.4064 << 5.0 << 70.6099 << 440.0 * 65.6099 / 65.4064 << 441.4;
        QTest::newRow("celeste -3 Hz, 4' pipe against 8' c'")
            << 440.0 << 2.0 << 258.6256 << -3.0 << 518.0 << 440.0 * 262.0 / 261.6256 << 440.6;
    }
    void takeoverFromAMeasurement()
    {
        QFETCH(double, currentA);
        QFETCH(double, relation);
        QFETCH(double, target);
        QFETCH(double, offsetHz);
        QFETCH(double, frequency);
        QFETCH(double, exactA);
        QFETCH(double, roundedA);
        Measurement m;
        m.valid = true;
        m.relation = relation;
        m.target = target;
        m.frequency = frequency;
        const PitchTakeover t = PitchTakeover::From(currentA, m, 0.1, offsetHz);
        QVERIFY(t.valid);
        QVERIFY(std::fabs(t.exactA - exactA) < 1e-9);
        QVERIFY(std::fabs(t.roundedA - roundedA) < 1e-9);
        const double targetThen = relation * ((target - offsetHz) * roundedA / currentA + offsetHz);
        QVERIFY(std::fabs(t.remainingBeats - (frequency - targetThen)) < 1e-9);
        QVERIFY(std::fabs(t.remainingCents - 1200.0 * std::log2(frequency / targetThen)) < 1e-9);
        m.valid = false;
        QVERIFY(!PitchTakeover::From(currentA, m, 0.1, offsetHz).valid);
    }

    void takeoverOfASoundingPipe()
    {
        const double target = EqualKeyFrequency(12);
        const double trueA = 443.37;
        const Measurement m = Listen(Pipe(PipeKind::Reed, target * trueA / 440.0, 2.0), target);
        const PitchTakeover t = PitchTakeover::From(440.0, m);
        QVERIFY(t.valid);
        QVERIFY2(std::fabs(t.exactA - trueA) <= 0.05, qPrintable(QString::number(t.exactA, 'f', 4)));
        QCOMPARE(t.roundedA, 443.4);
        QVERIFY(std::fabs(t.remainingCents - 1200.0 * std::log2(trueA / 443.4)) < 0.1);
    }

    // A new target starts a new measurement: nothing of the old key's reading is left.
    void newTargetStartsAgain()
    {
        const double target = EqualKeyFrequency(30);
        const std::vector<float> samples = RenderPipes(Pipe(PipeKind::Principal, WithCents(target, 12.0), 1.0));
        PitchMeter meter(Rate);
        meter.SetTarget(EqualKeyFrequency(31));
        const ListenRun heard(meter, samples);
        meter.SetTarget(target);
        QVERIFY(!meter.Current().valid);
        const ListenRun run(meter, samples);
        QVERIFY(std::fabs(run.At(1.2).cents - 12.0) < 0.3);
    }

    // The onset reader on harmonics mixed down as the meter mixes them, the pipe starting
    // after a tenth of a second: with nothing but the pipe, and with a strong reflection that
    // changes every harmonic's amplitude and phase at once just after the attack, the likeliest
    // offset half a second after the onset is the pipe's, from a guess a cent off (as close as
    // a clean pipe's reading of the meter must be at that time). Every channel
    // counts, so that a pipe half a semitone off must not leak into the channels between a
    // stopped flute's harmonics. Read every 10 ms from a guess 30 cents off (a line far from a
    // low pipe in a loud room), the reader follows its own peak as it narrows: by the end the
    // guess lies outside it, and Newton's steps from there end 0.13 cent off.
    void onsetReaderReadsThePipe_data()
    {
        QTest::addColumn<double>("fundamental");
        QTest::addColumn<double>("cents");
        QTest::addColumn<bool>("oddOnly");
        QTest::addColumn<bool>("reflection");
        QTest::addColumn<double>("guessCents");
        const double c16 = EqualKeyFrequency(0, 1.0), c = EqualKeyFrequency(12), c3 = EqualKeyFrequency(48);
        const double g3 = EqualKeyFrequency(55);
        QTest::newRow("16' C stopped flute +30") << c16 << 30.0 << true << false << 1.0;
        QTest::newRow("16' C stopped flute -50, reflection") << c16 << -50.0 << true << true << 1.0;
        QTest::newRow("c -0.7, reflection") << c << -0.7 << false << true << 1.0;
        QTest::newRow("c stopped flute +21.1") << c << 21.1 << true << false << 1.0;
        QTest::newRow("c''' -30, reflection") << c3 << -30.0 << false << true << 1.0;
        QTest::newRow("g''' stopped flute +50") << g3 << 50.0 << true << false << 1.0;
        QTest::newRow("16' C +30, guess 30 cents flat, every 10 ms") << c16 << 30.0 << false << false << -30.0;
    }
    void onsetReaderReadsThePipe()
    {
        QFETCH(double, fundamental);
        QFETCH(double, cents);
        QFETCH(bool, oddOnly);
        QFETCH(bool, reflection);
        QFETCH(double, guessCents);
        const int harmonics = std::min(OnsetReader::MaxHarmonics, int(0.45 * Rate / (1.02 * fundamental)));
        const double pipe = WithCents(fundamental, cents);
        double amplitude[OnsetReader::MaxHarmonics];
        for (int j = 0; j < harmonics; ++j)
            amplitude[j] = oddOnly ? (j % 2 ? 0.0 : std::pow(0.3, j / 2)) : std::pow(0.7, j);
        const double onset = 0.1, attack = 0.02, delay = 0.037;
        const auto sound = [&](double t) {
            const double since = t - onset;
            if (since <= 0.0)
                return 0.0;
            const double envelope = since < attack ? 0.5 - 0.5 * std::cos(M_PI * since / attack) : 1.0;
            double x = 0.0;
            for (int j = 0; j < harmonics; ++j)
                x += amplitude[j] * std::sin(2.0 * M_PI * (j + 1) * pipe * since + 0.7 * j * j);
            return envelope * x;
        };
        OnsetReader reader(Rate);
        reader.Start(fundamental, harmonics);
        const auto samples = std::size_t((onset + 0.5) * Rate);
        const double guess = WithCents(pipe, guessCents) - fundamental;
        bool counted[OnsetReader::MaxHarmonics];
        std::fill(std::begin(counted), std::end(counted), true);
        const bool following = std::fabs(guessCents) > 1.0;
        const auto every = std::size_t(0.01 * Rate);
        for (std::size_t n = 0; n < samples; ++n) {
            if (following && n > 0 && n % every == 0)
                reader.Offset(guess, n, counted, 1e-12);
            const double t = double(n) / Rate;
            const double x = sound(t) + (reflection ? 0.8 * sound(t - delay) : 0.0);
            double re[OnsetReader::MaxHarmonics] = {}, im[OnsetReader::MaxHarmonics] = {};
            for (int j = 0; j < harmonics; ++j) {
                const double turn = 2.0 * M_PI * std::fmod((j + 1) * fundamental * t, 1.0);
                re[j] = x * std::cos(turn);
                im[j] = -x * std::sin(turn);
            }
            reader.Add(re, im);
            reader.Next();
        }
        const double read = reader.Offset(guess, samples, counted, 1e-12);
        const double error = 1200.0 * std::log2((fundamental + read) / pipe);
        // The triangles' double zeros leave a leak of the order of the offset's square: 0.03 cent
        // at 16' C 30 cents sharp; plain blocks of whole periods leaked cents.
        QVERIFY2(std::fabs(error) <= 0.05, qPrintable(QString::number(error, 'f', 4)));
    }
};

VELMO_TEST_GUILESS_MAIN(TestListen)
#include "tst_listen.moc"
