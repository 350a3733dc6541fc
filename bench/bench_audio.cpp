#include "audio/WaveAudio.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

namespace {

// Frames the renderer wrote: ten past the loop point after a seamless repeat, else the whole image.
unsigned RenderedFrames(const WaveAudio& wave)
{
    const unsigned L = wave.LoopLength();
    const std::int16_t* left = wave.Wave16S.Data;
    for (unsigned n = 3; n <= 9; ++n)
        if (L + n >= WaveImage16S::FrameCapacity || left[2 * std::size_t(L + n)] != left[2 * std::size_t(n)])
            return WaveImage16S::FrameCapacity;
    return L + 10;
}

void PlayStereo16(benchmark::State& state, double freq)
{
    Sound::SetPlayer(nullptr);  // silence: only rendering is timed
    auto wave = WaveAudio::Create();
    wave->SetBitsperSample(16);
    wave->SetChannels(2);
    wave->SetSampleRate(44100);
    wave->FillWaveTable(0);
    wave->Play(freq, 0);
    const unsigned frames = RenderedFrames(*wave);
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
    PlayStereo16(state, 440.0);
}

// No seamless repeat within the image: all 100,000 frames are rendered and
// tested, then every loop length is weighed for the closest whole period.
void BM_PlayWholeImage(benchmark::State& state)
{
    PlayStereo16(state, 1234.5678);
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
