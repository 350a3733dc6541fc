// What recording the microphone costs, and how soon a sound reaches the reader
// of the capture. Needs the private test server of scripts/test-pulse
// (PULSE_SERVER, VELMO_TEST_PULSE_SINK): it records the null sink's monitor,
// into which the program's own player plays.
#include "ProcessLoad.h"
#include "sound/PulseCapture.h"
#include "sound/PulseSoundPlayer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ProcessLoad::MeasureEventLoop;
using ProcessLoad::Pump;

// A loud 16-bit mono loop at 48000 Hz: 100 periods of 480 Hz.
std::vector<unsigned char> LoudImage()
{
    constexpr std::uint32_t Rate = 48000, Frames = 10000;
    std::vector<unsigned char> image(44 + 2 * Frames);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = (v >> (8 * i)) & 0xFF;
    };
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
        image[at] = v & 0xFF;
        image[at + 1] = (v >> 8) & 0xFF;
    };
    std::copy_n("RIFF", 4, image.begin());
    put32(4, std::uint32_t(image.size() - 8));
    std::copy_n("WAVEfmt ", 8, image.begin() + 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, Rate);
    put32(28, Rate * 2);
    put16(32, 2);
    put16(34, 16);
    std::copy_n("data", 4, image.begin() + 36);
    put32(40, 2 * Frames);
    for (std::uint32_t i = 0; i < Frames; ++i)
        put16(44 + 2 * i, std::uint16_t(std::int16_t(std::lround(30000 * std::sin(2 * std::numbers::pi * i / 100)))));
    return image;
}

const char* MissingServer()
{
    if (!std::getenv("PULSE_SERVER") || !std::getenv("VELMO_TEST_PULSE_SINK"))
        return "needs the private test server (PULSE_SERVER, VELMO_TEST_PULSE_SINK; see scripts/test-pulse)";
    return nullptr;
}

std::string Monitor()
{
    return std::string(std::getenv("VELMO_TEST_PULSE_SINK")) + ".monitor";
}

// The whole process while it records 48000 Hz mono for ten seconds and a
// reader empties the ring on every signal, as a share of one core.
void BM_CaptureCpu(benchmark::State& state)
{
    if (const char* missing = MissingServer()) {
        state.SkipWithError(missing);
        return;
    }
    PulseCapture capture;
    std::uint64_t samples = 0, wakes = 0;
    QObject::connect(&capture, &PulseCapture::SamplesArrived, [&] {
        float block[2048];
        ++wakes;
        while (const std::size_t got = capture.Read(block, std::size(block)))
            samples += got;
    });
    capture.Start(Monitor());
    // An idle null sink first delivers what it mixed ahead, up to two seconds at once.
    Pump(3000ms);
    for (auto _ : state) {
        samples = wakes = 0;
        const double wall = MeasureEventLoop(state, 10000ms);
        state.counters["samples_per_s"] = double(samples) / wall;
        state.counters["wakes_per_s"] = double(wakes) / wall;
    }
    state.counters["dropped"] = double(capture.Dropped());
    if (!capture.Problem().empty())
        state.SkipWithError(capture.Problem().c_str());
}

// From PlayLoop of a loud tone to its first sample in the capture's reader:
// the player's start, the sink's mixing and the capture together.
void BM_ToneReachesTheReader(benchmark::State& state)
{
    if (const char* missing = MissingServer()) {
        state.SkipWithError(missing);
        return;
    }
    PulseCapture capture;
    PulseSoundPlayer player;
    player.SetVolume(0xFFFFFFFFu);
    const std::vector<unsigned char> image = LoudImage();
    bool loud = false;
    QObject::connect(&capture, &PulseCapture::SamplesArrived, [&] {
        float block[2048];
        while (const std::size_t got = capture.Read(block, std::size(block)))
            for (std::size_t i = 0; i < got; ++i)
                loud = loud || std::fabs(block[i]) > 0.5f;
    });
    capture.Start(Monitor());
    Pump(3000ms);
    for (auto _ : state) {
        player.Stop();
        Pump(300ms);
        loud = false;
        const auto start = Clock::now();
        player.PlayLoop(image.data(), image.size());
        while (!loud && Clock::now() - start < 2s)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!loud) {
            state.SkipWithError("the tone never reached the reader");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    player.Stop();
}

}  // namespace

BENCHMARK(BM_CaptureCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneReachesTheReader)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ProcessLoad::Main(argc, argv);
}
