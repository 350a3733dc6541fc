// The pitch meter on synthetic pipes in a reverberant room: the accuracy table
// (printed first; --no-accuracy skips it) and the cost of listening.
#include "ListenCases.h"
#include "ListenRun.h"
#include "PipeSynth.h"
#include "listen/PitchMeter.h"
#include "listen/PitchTakeover.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double Rate = 48000.0;
constexpr double SlideSeconds = 0.3;
bool Verbose = false;

// The results of a group of pipes, one entry per pipe in each vector. Units differ: takeover is in
// Hz, follow in seconds, steadyAfterStep a share of the step, the others cents. A missing reading
// is stored as infinity rather than left out, so that it sorts last and pushes the percentile up.
struct Errors {
    std::vector<double> at05, at2, full05, steady2, takeover, follow, steadyAfterStep, afterSlide;
    int invalid = 0, wrongRelation = 0;

    // Joins the raw entries, not the percentiles: the 95 % figure of two groups together can't be
    // had from their two separate figures.
    void Add(const Errors& o)
    {
        const auto append = [](std::vector<double>& to, const std::vector<double>& from) {
            to.insert(to.end(), from.begin(), from.end());
        };
        append(at05, o.at05);
        append(at2, o.at2);
        append(full05, o.full05);
        append(steady2, o.steady2);
        append(takeover, o.takeover);
        append(follow, o.follow);
        append(steadyAfterStep, o.steadyAfterStep);
        append(afterSlide, o.afterSlide);
        invalid += o.invalid;
        wrongRelation += o.wrongRelation;
    }
};

// With all 17 keys and 8 offsets a kind has 136 entries, and the 95 % figure is the sorted entry
// at index 128. Seven infinite entries therefore leave it finite; an eighth makes it print as inf.
// A group without pipes prints nan.
void PrintRow(const char* kind, const char* keys, const Errors& e)
{
    std::printf("| %s, %s | %.3f cent | %.3f cent | %.3f cent | %.3f cent | "
                "%.4f | %.0f ms | %.3f | %.3f cent | %d / %d of %zu |\n",
                kind, keys, Percentile(e.at05, 0.95), Percentile(e.at2, 0.95), Percentile(e.full05, 0.95),
                Percentile(e.steady2, 0.95), Percentile(e.takeover, 0.95), 1000.0 * Percentile(e.follow, 0.95),
                Percentile(e.steadyAfterStep, 0.95), Percentile(e.afterSlide, 0.95), e.invalid, e.wrongRelation,
                e.at2.size());
}

void Accuracy(double directToReverbDb, bool quick)
{
    std::printf("\nRoom: RT60 2 s, direct-to-reverberant %+.0f dB; noise 20 dB below; wind wobble 5 %%.\n",
                directToReverbDb);
    std::printf("| pipe | 95%% error 0.5 s after onset | 95%% 2 s after onset | 95%% 0.5 s, room already full | "
                "95%% 2 s, room already full | "
                "95%% A error (Hz) | 95%% time to within 25%% of a step | 95%% worst steady reading after a step, "
                "share of the step | 95%% error 0.5 s after the same move as a 0.3 s slide | invalid / wrong "
                "relation |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    // Starts afresh in each call, so both room settings meet the same seeds in the same order.
    // Changing the keys, the offsets or their order gives the later pipes other seeds and so
    // shifts their figures.
    unsigned seed = 1;
    // The goals are set across all keys of a kind; the halves show where the misses lie.
    Errors all;
    // Two rows a kind, low keys first: row 3 is kind 1, the stopped flute, from 200 Hz up. The odd
    // row completes the kind, after which its total is printed and cleared.
    for (int row = 0; row < 6; ++row) {
        const int kind = row / 2;
        const bool low = row % 2 == 0;
        const KeyGroup& group = low ? LowKeys : HighKeys;
        Errors e;
        for (const ListenKey& key : ListenKeys) {
            const double target = EqualKeyFrequency(key.key, key.rankFactor);
            if (!group.Holds(target))
                continue;
            // The quick run takes indices 0, 3 and 6, that is -30, -0.7 and +21.1 cents.
            for (std::size_t o = 0; o < std::size(ListenOffsets); o += quick ? 3 : 1) {
                const double cents = ListenOffsets[o];
                PipeScene s;
                s.sampleRate = Rate;
                s.directToReverbDb = directToReverbDb;
                s.voices = {{ListenKinds[kind], WithCents(target, cents)}};
                // One seed per pipe, kept in the scene through all four renders below, so they
                // differ by the fields changed in between and not by the seed.
                s.seed = ++seed;
                // The onset lies 0.3 s into the render, so the readings at 0.8 and 2.3 s are those
                // 0.5 and 2 s after it.
                s.silenceBefore = 0.3;
                s.seconds = 2.3;
                PitchMeter meter(Rate);
                meter.SetTarget(target);
                ListenRun onset(meter, RenderPipes(s));
                const Measurement& m05 = onset.At(0.8);
                const Measurement& m2 = onset.At(2.3);
                if (!m05.valid || !m2.valid)
                    ++e.invalid;
                // Counted apart from validity, so one pipe can appear in both counts. The pipe is
                // at most 30 cents from the chosen key, hence the expected relation of exactly 1.
                if (m2.relation != 1.0)
                    ++e.wrongRelation;
                e.at05.push_back(CentsError(m05, cents));
                e.at2.push_back(CentsError(m2, cents));
                // A pipe so many cents off its key must move A by as many cents: at +30 cents the
                // A expected from 440 Hz is about 447.69 Hz.
                const PitchTakeover t = PitchTakeover::From(440.0, m2);
                e.takeover.push_back(t.valid ? std::fabs(t.exactA - WithCents(440.0, cents)) : INFINITY);

                // Three seconds of sound before the render fill the room, whose reverberation time
                // is 2 s. Without the silence, times now count from the start of the render.
                s.silenceBefore = 0.0;
                s.soundingBefore = 3.0;
                s.seconds = 2.0;
                meter.SetTarget(target);
                ListenRun full(meter, RenderPipes(s));
                // The tuner chose the key while the pipe sounded.
                e.full05.push_back(CentsError(full.At(0.5), cents));
                e.steady2.push_back(CentsError(full.At(2.0), cents));

                // At +30 cents, index 7, the step would be +17; that ends at 47, past the limit of
                // 34, so it becomes -17 and the pipe ends at +13 cents.
                const double step = ListenStep(o, cents);
                const double after = cents + step;
                s.seconds = 2.0;
                // The scene is reused from the run before, so the room is still full of the old
                // pitch when the pipe moves.
                s.voices[0].changeAt = 1.0;
                s.voices[0].frequencyAfter = WithCents(target, after);
                meter.SetTarget(target);
                ListenRun change(meter, RenderPipes(s));
                // For the step of -17 cents the reading has arrived within 4.25 cents of the new
                // pitch, for one of -3 cents within 0.75. A reading that strays later starts the
                // time anew.
                const double follow = FollowTime(change, 1.0, after, step);
                e.follow.push_back(follow);
                // Shown steady while the stretch begun at the change (a restart keeps 30 ms
                // before it) still closes in on the new pitch.
                double worst = 0.0;
                for (std::size_t i = 0; i < change.readings.size(); ++i) {
                    // The window test keeps readings whose stretch began after 0.95 s. At 1.5 s a
                    // window of 0.5 s counts, while one of 0.6 s reaches back to 0.9 s, into the
                    // old pitch, and doesn't. A run with no such reading enters 0.
                    const Measurement& m = change.readings[i];
                    if (m.valid && m.steady && m.window < double(i + 1) * change.blockSeconds - 0.95)
                        worst = std::max(worst, std::fabs(m.cents - after) / std::fabs(step));
                }
                e.steadyAfterStep.push_back(worst);
                // The same move driven evenly over 0.3 s, as a slide is pushed.
                s.voices[0].changeSeconds = SlideSeconds;
                // The change still begins at 1.0 s and now ends at 1.3 s; the reading at 1.8 s
                // lies within the 2 s rendered.
                meter.SetTarget(target);
                ListenRun slide(meter, RenderPipes(s));
                e.afterSlide.push_back(CentsError(slide.At(1.0 + SlideSeconds + 0.5), after));
                // These errors keep their sign, which the table drops, and so show whether a
                // reading is sharp or flat.
                if (Verbose)
                    std::printf("  %s key %d rank %.0f %+.1f: 0.5 s %+.3f, 2 s %+.3f, full %+.3f (window %.2f s), "
                                "step %+.0f followed in %.0f ms\n",
                                ListenKindNames[kind], key.key, key.rankFactor, cents, m05.cents - cents,
                                m2.cents - cents, full.At(2.0).cents - cents, full.At(2.0).window, step,
                                1000.0 * follow);
            }
        }
        PrintRow(ListenKindNames[kind], group.name, e);
        all.Add(e);
        if (!low) {
            PrintRow(ListenKindNames[kind], AllKeys.name, all);
            all = {};
        }
        std::fflush(stdout);
    }
}

// Feeds samples [from, to) to the meter in 10 ms pieces, as the capture hands them over.
void FeedPieces(PitchMeter& meter, const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    // A remainder shorter than a piece is not fed. One second is 100 pieces, and the 38400 samples
    // before the move in BM_ListenMove are 80, so neither loses any.
    constexpr std::size_t Piece = 480;
    for (std::size_t at = from; at + Piece <= to; at += Piece)
        meter.Feed(samples.data() + at, Piece);
}

// Listening to a sounding pipe: the time per second of input. The seconds follow each other
// through a longer stretch: the seam where it starts again is a jump of the phase, which the
// meter takes for a move of the pipe.
void BM_ListenSecond(benchmark::State& state)
{
    const double target = EqualKeyFrequency(int(state.range(0)));
    PipeScene s;
    s.voices = {{PipeKind::Reed, WithCents(target, 4.0)}};
    s.soundingBefore = 3.0;
    s.seconds = 20.0;
    const std::vector<float> samples = RenderPipes(s);
    const auto second = std::size_t(Rate);
    PitchMeter meter(Rate);
    meter.SetTarget(target);
    std::size_t from = 0;
    for (auto _ : state) {
        FeedPieces(meter, samples, from, from + second);
        // Wraps to exactly 0 after the twentieth second. This needs a stretch of whole seconds:
        // with half a second more, the last pass would read beyond the end of the samples.
        from = (from + second) % samples.size();
        benchmark::DoNotOptimize(meter.Current().cents);
    }
    // The inverted rate is the measured time per iteration. As an iteration feeds one second of
    // sound, that is the share of a core: 5 ms gives 0.005.
    state.counters["cpu_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A pipe starting within earshot: for 1.5 s after the onset the onset reader reads as well.
void BM_ListenOnset(benchmark::State& state)
{
    const double target = EqualKeyFrequency(int(state.range(0)));
    PipeScene s;
    s.voices = {{PipeKind::StoppedFlute, WithCents(target, 4.0)}};
    s.silenceBefore = 0.3;
    s.seconds = 1.8;
    const std::vector<float> samples = RenderPipes(s);
    PitchMeter meter(Rate);
    for (auto _ : state) {
        // Set in every pass, so that each one begins with the key newly chosen and hears the
        // silence and the onset again.
        meter.SetTarget(target);
        FeedPieces(meter, samples, 0, samples.size());
        benchmark::DoNotOptimize(meter.Current().cents);
    }
    // An iteration carries 1.8 s of sound here, so the count is scaled by it: 9 ms an iteration is
    // again a share of 0.005.
    state.counters["cpu_share"] = benchmark::Counter(double(state.iterations()) * s.seconds,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A sounding pipe moved by 8 cents: the second after the move, in which the move is noticed
// and read past the old pitch the room still rings with.
void BM_ListenMove(benchmark::State& state)
{
    const double target = EqualKeyFrequency(int(state.range(0)));
    constexpr double Before = 0.8;
    PipeScene s;
    s.voices = {{PipeKind::StoppedFlute, WithCents(target, -4.0)}};
    s.voices[0].changeAt = Before;
    s.voices[0].frequencyAfter = WithCents(target, 4.0);
    s.soundingBefore = 3.0;
    s.seconds = Before + 1.0;
    const std::vector<float> samples = RenderPipes(s);
    const auto moved = std::size_t(Before * Rate);
    PitchMeter meter(Rate);
    for (auto _ : state) {
        // Choosing the key and settling on the old pitch happen off the clock; otherwise 1.8 s of
        // listening would be charged to the single second after the move.
        state.PauseTiming();
        meter.SetTarget(target);
        FeedPieces(meter, samples, 0, moved);
        state.ResumeTiming();
        FeedPieces(meter, samples, moved, samples.size());
        benchmark::DoNotOptimize(meter.Current().cents);
    }
    state.counters["cpu_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}

// The argument is the key, read through state.range(0), so each benchmark runs at a low, a middle
// and a high pitch.
BENCHMARK(BM_ListenSecond)->Arg(0)->Arg(33)->Arg(55)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListenOnset)->Arg(0)->Arg(33)->Arg(55)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListenMove)->Arg(0)->Arg(33)->Arg(55)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    bool accuracy = true, quick = false;
    std::vector<char*> rest;
    // Starts at 0 so that the program's name, which matches no option, becomes the first entry of
    // rest, where the benchmark library expects it. The options taken out here never reach the
    // library.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-accuracy") == 0)
            accuracy = false;
        else if (std::strcmp(argv[i], "--verbose") == 0)
            Verbose = true;
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            rest.push_back(argv[i]);
    }
    if (accuracy) {
        std::printf("Pitch meter accuracy at 48000 Hz: %zu keys (8', 16', 2') × %zu offsets, -30..+30 cents%s\n",
                    std::size(ListenKeys), std::size(ListenOffsets), quick ? " (every third offset)" : "");
        // At +6 dB the reverberation carries about a quarter of the direct sound's energy, at 0 dB
        // as much. The tables come before the library reads its own options, so a benchmark filter
        // doesn't leave them out.
        for (double dr : {6.0, 0.0})
            Accuracy(dr, quick);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
