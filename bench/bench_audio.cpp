#include "audio/WaveAudio.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

// wholeImage: the search finds no seamless repeat and renders the chosen loop
// a second time, so the frames written are the image and the loop again.
void PlayStereo16(benchmark::State& state, double freq, bool wholeImage)
{
    Sound::SetPlayer(nullptr);  // silence: only rendering is timed
    auto wave = WaveAudio::Create();
    wave->SetBitsperSample(16);
    wave->SetChannels(2);
    wave->SetSampleRate(44100);
    wave->FillWaveTable(0);
    wave->Play(freq, 0);
    const unsigned frames = (wholeImage ? WaveImage16S::FrameCapacity : 0) + wave->LoopLength() + 10;
    for (auto _ : state) {
        wave->Play(freq, 0);
        benchmark::DoNotOptimize(wave->LoopLength());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["frames"] = frames;
    state.counters["loop"] = wave->LoopLength();
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// a' loops after 4410 frames.
void BM_PlayEarlyLoop(benchmark::State& state)
{
    PlayStereo16(state, 440.0, false);
}

// No seamless repeat within the image: all 100,000 frames are rendered and
// tested, the loop length closest to the pitch is chosen and rendered again.
void BM_PlayWholeImage(benchmark::State& state)
{
    PlayStereo16(state, 1234.5678, true);
}

}  // namespace

BENCHMARK(BM_PlayEarlyLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayWholeImage)->Unit(benchmark::kMicrosecond);

// Rendered as in the program: after the window toolkit has started, which
// leaves wide vector registers in a state that slows plain SSE code down.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
