// The listener's work on the user-interface thread: its share of a core while
// a pipe sounds, and the longest single event, a 0.1 s slice caught up at once.
#include "PipeSynth.h"
#include "ProcessLoad.h"
#include "listen/Listener.h"
#include "listen/SampleSource.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned Rate = 48000;

class MemorySource : public SampleSource {
public:
    unsigned Rate() const override { return ::Rate; }
    void Start(const std::string&) override {}
    void Stop() override {}
    std::size_t Read(float* dst, std::size_t max) override
    {
        const std::size_t n = std::min(max, Count - At);
        std::memcpy(dst, Data + At, n * sizeof(float));
        At += n;
        return n;
    }
    void Discard() override { At = Count; }

    void Deliver(const float* samples, std::size_t count)
    {
        Data = samples, Count = count, At = 0;
        emit SamplesArrived();
    }

private:
    const float* Data = nullptr;
    std::size_t Count = 0, At = 0;
};

std::vector<float> Pipe(double target)
{
    PipeScene s;
    s.sampleRate = Rate;
    s.voices = {{PipeKind::Reed, WithCents(target, 4.0)}};
    s.seconds = 1.0;
    return RenderPipes(s);
}

// One second of input in 10 ms deliveries, as the capture hands it over.
void BM_ListenerSecond(benchmark::State& state)
{
    const double target = EqualKeyFrequency(int(state.range(0)));
    const std::vector<float> samples = Pipe(target);
    MemorySource source;
    Listener listener(source);
    listener.SetTarget(target);
    listener.Start();
    for (auto _ : state) {
        for (std::size_t at = 0; at + 480 <= samples.size(); at += 480)
            source.Deliver(samples.data() + at, 480);
        benchmark::DoNotOptimize(listener.Latest().cents);
    }
    state.counters["cpu_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The most one event does: a slice of MaxSliceSeconds after the thread fell behind.
void BM_ListenerSlice(benchmark::State& state)
{
    const double target = EqualKeyFrequency(33);
    const std::vector<float> samples = Pipe(target);
    const auto slice = std::size_t(Listener::MaxSliceSeconds * Rate);
    MemorySource source;
    Listener listener(source);
    listener.SetTarget(target);
    listener.Start();
    std::size_t at = 0;
    for (auto _ : state) {
        source.Deliver(samples.data() + at, slice);
        at = at + 2 * slice <= samples.size() ? at + slice : 0;
    }
}

}  // namespace

BENCHMARK(BM_ListenerSecond)->Arg(0)->Arg(33)->Arg(55)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListenerSlice)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ProcessLoad::Main(argc, argv);
}
