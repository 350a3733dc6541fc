// How fast a tone reaches the sound server after PlayLoop, how fast it is
// replaced and stopped, and what looping costs. Needs the private test server
// of scripts/test-pulse (PULSE_SERVER, VELMO_TEST_PULSE_SINK): the times are
// read off the recording of the null sink's monitor.
#include "MonitorRecorder.h"
#include "audio/WaveAudio.h"
#include "sound/PulseSoundPlayer.h"
#include "sound/Sound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = MonitorRecorder::Clock;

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
        if (!Player->Problem().empty()) {
            Error = "no sound server";
            return;
        }
        Player->SetVolume(0xFFFFFFFFu);
        Quiet = Render(1);
        Loud = Render(0);
        Player->Stop();
    }

    std::vector<unsigned char> Render(int key)
    {
        Wave->SetSampleRate(44100);
        Wave->SetBitsperSample(16);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t from = Recorder->Frames();
        const auto called = Clock::now();
        change();
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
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
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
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

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the sound server process, from /proc; negative when unknown.
double ServerCpuSeconds()
{
    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (!runtime)
        return -1;
    std::ifstream pidFile(std::string(runtime) + "/pid");
    long pid = 0;
    if (!(pidFile >> pid))
        return -1;
    std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoul(field);
        if (i == 15)
            system = std::stoul(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        const double server = ServerCpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent"] = (CpuSeconds() - cpu) / wall * 100;
        if (server >= 0)
            state.counters["server_cpu_percent"] = (ServerCpuSeconds() - server) / wall * 100;
    }
    rig.Record();
    rig.Player->Stop();
}

}  // namespace

BENCHMARK(BM_LoopingCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneStartsAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneReplacedAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneStopsAtServer)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
