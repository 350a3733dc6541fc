// How fast a tone reaches the sound server after PlayLoop, how fast it is
// replaced and stopped, what looping costs, how long the player's calls take
// while the server is frozen, and how soon the tone returns with a restarted
// server. Needs the private test server of scripts/test-pulse (PULSE_SERVER,
// VELMO_TEST_PULSE_SINK, VELMO_TEST_PULSE_CMD): the times are read off the
// recording of the null sink's monitor.
#include "MonitorRecorder.h"
#include "ProcessLoad.h"
#include "audio/WaveAudio.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <csignal>
#include <unistd.h>

namespace {

using Clock = MonitorRecorder::Clock;
using namespace std::chrono_literals;
using ProcessLoad::MeasureEventLoop;
using ProcessLoad::Pump;

template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        Pump(2ms);
    }
    return true;
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t ServerPid()
{
    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (!runtime)
        return 0;
    std::ifstream pidFile(std::string(runtime) + "/pid");
    long pid = 0;
    pidFile >> pid;
    return pid_t(pid);
}

struct Rig {
    std::unique_ptr<WaveAudio> Wave = WaveAudio::Create();
    std::unique_ptr<PulseSoundPlayer> Player;
    std::unique_ptr<MonitorRecorder> Recorder;
    std::vector<unsigned char> Quiet;  // key 1: left at a quarter
    std::vector<unsigned char> Loud;  // key 0: left at full gain
    std::string Sink;
    std::string Error;

    Rig()
    {
        const char* sink = std::getenv("VELMO_TEST_PULSE_SINK");
        if (!std::getenv("PULSE_SERVER") || !sink) {
            Error = "needs the private test server (PULSE_SERVER, VELMO_TEST_PULSE_SINK; see scripts/test-pulse)";
            return;
        }
        Sink = sink;
        // The recorder first: the null sink then runs at the recorder's short latency from the start.
        if (!Record())
            return;
        Player = std::make_unique<PulseSoundPlayer>();
        if (!PumpUntil([&] { return Recorder->FindStream("Velmo").Found; }, 3000ms)) {
            Error = "no sound server";
            return;
        }
        Player->SetVolume(0xFFFFFFFFu);
        Quiet = Render(1);
        Loud = Render(0);
        Player->Stop();
    }

    std::vector<unsigned char> Render(int key, unsigned bits = 16)
    {
        Wave->SetSampleRate(44100);
        Wave->SetBitsperSample(bits);
        Wave->SetChannels(2);
        Sound::SetPlayer(Player.get());
        Wave->Play(440.0 * std::pow(2.0, (key - 33) / 12.0), key);
        Sound::SetPlayer(nullptr);
        return {Wave->LastImage(), Wave->LastImage() + Wave->LastImageSize()};
    }

    bool Record()
    {
        if (Recorder)
            return true;
        Recorder = std::make_unique<MonitorRecorder>(Sink + ".monitor", 10);
        // A null sink that ran idle has mixed far ahead; wait until pieces come steadily.
        if (Recorder->Start(Error) && Recorder->WaitForFrames(MonitorRecorder::Rate / 10, 5000))
            return true;
        Recorder.reset();
        return false;
    }

    void Play(const std::vector<unsigned char>& image) { Player->PlayLoop(image.data(), image.size()); }

    // Runs change at a known moment while recording, and returns how long
    // after it the first frame that found() accepts reached the server.
    template <typename Change, typename Found>
    double Measure(Change change, Found found)
    {
        Recorder->Clear();
        Pump(20ms);
        const std::size_t from = Recorder->Frames();
        const auto called = Clock::now();
        change();
        Pump(250ms);
        const std::vector<std::int16_t> samples = Recorder->Samples(from, Recorder->Frames() - from);
        const std::size_t frame = found(samples);
        if (frame >= samples.size() / 2)
            return -1;
        return std::chrono::duration<double>(Recorder->ArrivalOf(from + frame) - called).count();
    }
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

std::size_t FirstLeftAbove(const std::vector<std::int16_t>& samples, int level)
{
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame)
        if (std::abs(int(samples[2 * frame])) > level)
            return frame;
    return samples.size();
}

// The first frame of the silence at the end.
std::size_t SilenceAtEnd(const std::vector<std::int16_t>& samples)
{
    for (std::size_t frame = samples.size() / 2; frame-- > 0;)
        if (samples[2 * frame] != 0 || samples[2 * frame + 1] != 0)
            return frame + 1;
    return 0;
}

template <typename Prepare, typename Change, typename Found>
void RunLatency(benchmark::State& state, Prepare prepare, Change change, Found found)
{
    Rig& rig = TheRig();
    if (!rig.Error.empty()) {
        state.SkipWithError(rig.Error.c_str());
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        prepare(rig);
        Pump(150ms);
        const double seconds = rig.Measure([&] { change(rig); }, found);
        if (seconds < 0) {
            state.SkipWithError("the change never reached the server");
            break;
        }
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["sink_latency_ms"] = double(rig.Recorder->SinkLatency(rig.Sink)) / 1000;
    rig.Player->Stop();
}

// From PlayLoop on a silent player to the tone's first samples at the server.
void BM_ToneStartsAtServer(benchmark::State& state)
{
    RunLatency(
        state, [](Rig& rig) { rig.Player->Stop(); }, [](Rig& rig) { rig.Play(rig.Loud); },
        [](const std::vector<std::int16_t>& s) { return FirstLeftAbove(s, 0); });
}

// From PlayLoop while another tone sounds to the new tone at the server.
void BM_ToneReplacedAtServer(benchmark::State& state)
{
    RunLatency(
        state, [](Rig& rig) { rig.Play(rig.Quiet); }, [](Rig& rig) { rig.Play(rig.Loud); },
        [](const std::vector<std::int16_t>& s) { return FirstLeftAbove(s, 16384); });
}

// From Stop to the silence at the server.
void BM_ToneStopsAtServer(benchmark::State& state)
{
    RunLatency(
        state, [](Rig& rig) { rig.Play(rig.Loud); }, [](Rig& rig) { rig.Player->Stop(); },
        [](const std::vector<std::int16_t>& s) { return SilenceAtEnd(s); });
}

// The player's whole process while a tone loops for five seconds, as a share of one core.
void BM_LoopingCpu(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.Error.empty()) {
        state.SkipWithError(rig.Error.c_str());
        return;
    }
    rig.Recorder.reset();
    rig.Play(rig.Loud);
    Pump(500ms);
    for (auto _ : state)
        MeasureEventLoop(state, 5000ms);
    rig.Record();
    rig.Player->Stop();
}

// The user-interface calls while the server is stopped (SIGSTOP): a new tone
// of the same format, one of another format, stop, volume, and a new player
// (what start-up does); the worst of each, how soon the player says the server
// does not answer, and how soon the tone sounds once the server runs again.
void BM_CallsWithFrozenServer(benchmark::State& state)
{
    Rig& rig = TheRig();
    const pid_t server = ServerPid();
    if (!rig.Error.empty() || server <= 0) {
        state.SkipWithError(rig.Error.empty() ? "no server pid" : rig.Error.c_str());
        return;
    }
    const std::vector<unsigned char> other = rig.Render(33, 8);
    double click = 0, format = 0, stop = 0, volume = 0, startUp = 0, shown = 0, back = 0;
    for (auto _ : state) {
        rig.Play(rig.Quiet);
        Pump(300ms);
        ::kill(server, SIGSTOP);
        const auto stopped = Clock::now();
        auto worst = [](double& worst, auto call) {
            const auto start = Clock::now();
            call();
            worst = std::max(worst, MsSince(start));
        };
        for (int i = 0; i < 10; ++i) {
            worst(click, [&] { rig.Play(i % 2 ? rig.Quiet : rig.Loud); });
            worst(format, [&] { rig.Play(i % 2 ? rig.Loud : other); });
            worst(stop, [&] { rig.Player->Stop(); });
            worst(volume, [&] { rig.Player->SetVolume(i % 2 ? 0xFFFFFFFFu : 0x7FFF7FFFu); });
            worst(startUp, [&] {
                PulseSoundPlayer another;
                another.Volume();
            });
        }
        rig.Player->SetVolume(0xFFFFFFFFu);
        rig.Play(rig.Loud);
        PumpUntil([&] { return !rig.Player->Problem().empty(); }, 3000ms);
        shown = std::max(shown, MsSince(stopped));
        rig.Recorder->Clear();
        ::kill(server, SIGCONT);
        const auto thawed = Clock::now();
        Pump(500ms);
        const std::vector<std::int16_t> samples = rig.Recorder->Samples(0, rig.Recorder->Frames());
        const std::size_t frame = FirstLeftAbove(samples, 16384);
        if (frame < samples.size() / 2)
            back = std::max(back,
                            std::chrono::duration<double, std::milli>(rig.Recorder->ArrivalOf(frame) - thawed).count());
        state.SetIterationTime(MsSince(stopped) / 1000);
    }
    state.counters["click_ms"] = click;
    state.counters["format_change_ms"] = format;
    state.counters["stop_ms"] = stop;
    state.counters["volume_ms"] = volume;
    state.counters["new_player_ms"] = startUp;
    state.counters["shown_after_ms"] = shown;
    state.counters["tone_back_ms"] = back;
    rig.Player->Stop();
}

// From a restarted server answering to the tone at its sink, with no call in between.
void BM_ToneReturnsWithRestartedServer(benchmark::State& state)
{
    Rig& rig = TheRig();
    const char* command = std::getenv("VELMO_TEST_PULSE_CMD");
    if (!rig.Error.empty() || !command) {
        state.SkipWithError(rig.Error.empty() ? "VELMO_TEST_PULSE_CMD is not set" : rig.Error.c_str());
        return;
    }
    for (auto _ : state) {
        rig.Play(rig.Loud);
        Pump(300ms);
        const pid_t server = ServerPid();
        rig.Recorder.reset();
        ::kill(server, SIGTERM);
        PumpUntil([&] { return ::kill(server, 0) != 0 || !rig.Player->Problem().empty(); }, 3000ms);
        Pump(500ms);
        const auto started = Clock::now();
        if (std::system(("(exec " + std::string(command) + " </dev/null >/dev/null 2>&1 &)").c_str()) != 0 ||
            !PumpUntil([&] { return rig.Record(); }, 10000ms)) {
            state.SkipWithError("the server did not come back");
            break;
        }
        const auto answered = Clock::now();
        PumpUntil(
            [&] {
                const std::vector<std::int16_t> s = rig.Recorder->Samples(0, rig.Recorder->Frames());
                return FirstLeftAbove(s, 16384) < s.size() / 2;
            },
            3000ms);
        const std::vector<std::int16_t> samples = rig.Recorder->Samples(0, rig.Recorder->Frames());
        const std::size_t frame = FirstLeftAbove(samples, 16384);
        if (frame >= samples.size() / 2) {
            state.SkipWithError("the tone did not come back");
            break;
        }
        const auto arrival = rig.Recorder->ArrivalOf(frame);
        state.SetIterationTime(std::chrono::duration<double>(arrival - started).count());
        state.counters["after_recorder_connected_ms"] =
            std::chrono::duration<double, std::milli>(arrival - answered).count();
    }
    rig.Player->Stop();
}

}  // namespace

BENCHMARK(BM_LoopingCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneStartsAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneReplacedAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneStopsAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallsWithFrozenServer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// Last: leaves a restarted server behind.
BENCHMARK(BM_ToneReturnsWithRestartedServer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return ProcessLoad::Main(argc, argv);
}
