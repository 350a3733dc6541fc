// The pitch meter on many more synthetic pipes than bench_listen's table holds, on every
// core: a 95th percentile of 136 cases a kind moves by a third from one seed set to the
// next. For each seed set, every key and offset of the table, the three kinds, a pipe
// starting within earshot and one moved by the table's steps with the room full.
// --seed-sets N (16 by default), --threads N, --dr dB (both rooms by default).
#include "ListenCases.h"
#include "ListenRun.h"
#include "PipeSynth.h"
#include "listen/PitchMeter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double Rate = 48000.0;

struct Case {
    int kind = 0;
    double target = 0.0, cents = 0.0, step = 0.0;
    unsigned seed = 0;
    double at05 = 0.0, at2 = 0.0, full05 = 0.0, follow = 0.0;
    bool lost = false;  // some reading from 0.5 s after the onset missing or at another relation
};

// Constructing and destroying a meter makes FFTW plans, which FFTW makes one at a time.
std::unique_ptr<PitchMeter> NewMeter()
{
    const std::lock_guard<std::mutex> lock(FftwPlanner());
    return std::make_unique<PitchMeter>(Rate);
}

void DropMeter(std::unique_ptr<PitchMeter>& meter)
{
    const std::lock_guard<std::mutex> lock(FftwPlanner());
    meter.reset();
}

void Run(Case& c, double directToReverbDb)
{
    PipeScene s;
    s.sampleRate = Rate;
    s.directToReverbDb = directToReverbDb;
    s.voices = {{ListenKinds[c.kind], WithCents(c.target, c.cents)}};
    s.seed = c.seed;
    s.silenceBefore = 0.3;
    s.seconds = 2.3;
    std::unique_ptr<PitchMeter> meter = NewMeter();
    meter->SetTarget(c.target);
    const ListenRun onset(*meter, RenderPipes(s));
    c.at05 = CentsError(onset.At(0.8), c.cents);
    c.at2 = CentsError(onset.At(2.3), c.cents);
    for (std::size_t i = std::size_t(std::lround(0.8 / onset.blockSeconds)) - 1; i < onset.readings.size(); ++i)
        c.lost = c.lost || !onset.readings[i].valid || onset.readings[i].relation != 1.0;

    // As in bench_listen: the room full, the pipe moved 1 s in.
    s.silenceBefore = 0.0;
    s.soundingBefore = 3.0;
    s.seconds = 2.0;
    s.voices[0].changeAt = 1.0;
    s.voices[0].frequencyAfter = WithCents(c.target, c.cents + c.step);
    meter->SetTarget(c.target);
    const ListenRun change(*meter, RenderPipes(s));
    // Before the move the pipe is steady: the tuner chose the key while it sounded.
    c.full05 = CentsError(change.At(0.5), c.cents);
    c.follow = FollowTime(change, 1.0, c.cents + c.step, c.step);
    DropMeter(meter);
}

void Sample(int seedSets, unsigned threads, double directToReverbDb)
{
    std::vector<Case> cases;
    for (int kind = 0; kind < int(std::size(ListenKinds)); ++kind)
        for (int set = 0; set < seedSets; ++set)
            for (const ListenKey& key : ListenKeys)
                for (std::size_t o = 0; o < std::size(ListenOffsets); ++o) {
                    Case c;
                    c.kind = kind;
                    c.target = EqualKeyFrequency(key.key, key.rankFactor);
                    c.cents = ListenOffsets[o];
                    c.step = ListenStep(o, c.cents);
                    // Seeds apart from bench_listen's, which counts up from 2.
                    c.seed = 1000000u + unsigned(cases.size());
                    cases.push_back(c);
                }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next++) < cases.size();)
                Run(cases[i], directToReverbDb);
        });
    for (std::thread& t : pool)
        t.join();

    std::printf("\nRoom: RT60 2 s, direct-to-reverberant %+.0f dB; %d seed sets, %zu cases a kind.\n"
                "| pipe | 95%% error 0.5 s after onset | 95%% 2 s after onset | 95%% 0.5 s, room already full | "
                "95%% time to within 25%% of a step | readings lost or at another relation from 0.5 s after onset |\n"
                "|---|---|---|---|---|---|\n",
                directToReverbDb, seedSets, cases.size() / std::size(ListenKinds));
    for (int kind = 0; kind < int(std::size(ListenKinds)); ++kind)
        for (const KeyGroup& group : {LowKeys, HighKeys, AllKeys}) {
            std::vector<double> at05, at2, full05, follow;
            int lost = 0;
            for (const Case& c : cases)
                if (c.kind == kind && group.Holds(c.target)) {
                    at05.push_back(c.at05);
                    at2.push_back(c.at2);
                    full05.push_back(c.full05);
                    follow.push_back(c.follow);
                    lost += c.lost;
                }
            std::printf("| %s, %s | %.3f cent | %.3f cent | %.3f cent | %.0f ms | %d of %zu |\n", ListenKindNames[kind],
                        group.name, Percentile(at05, 0.95), Percentile(at2, 0.95), Percentile(full05, 0.95),
                        1000.0 * Percentile(follow, 0.95), lost, at05.size());
        }
    std::fflush(stdout);
}

}

int main(int argc, char** argv)
{
    int seedSets = 16;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<double> rooms = {6.0, 0.0};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seed-sets") == 0)
            seedSets = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--dr") == 0)
            rooms = {std::atof(argv[++i])};
    }
    std::printf("Pitch meter accuracy at %.0f Hz on many seed sets: %zu keys × %zu offsets a set; noise 20 dB below, "
                "wind wobble 5 %%\n",
                Rate, std::size(ListenKeys), std::size(ListenOffsets));
    for (double dr : rooms)
        Sample(seedSets, threads, dr);
}
