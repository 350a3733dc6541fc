#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_sink_input_info;
struct pa_sink_info;

// Records a source of the sound server (the test sink's monitor) as 16-bit
// stereo at 96000 Hz, noting when each piece arrived, so tests and benchmarks
// can check what really reached the server and when.
// Threading: public members on one thread; libpulse's thread appends the
// samples under the mainloop lock.
class MonitorRecorder {
public:
    static constexpr unsigned Rate = 96000;
    static constexpr unsigned Channels = 2;
    using Clock = std::chrono::steady_clock;

    // Room for seconds of sound; later samples are dropped.
    explicit MonitorRecorder(std::string source, unsigned seconds = 20);
    ~MonitorRecorder();

    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Connects and starts recording; on failure error says why.
    bool Start(std::string& error);

    // Forgets what was recorded; frame numbers start again at 0.
    void Clear();
    std::size_t Frames() const;
    bool WaitForFrames(std::size_t frames, unsigned timeoutMs) const;
    // Interleaved left/right samples of frames [first, first + count).
    std::vector<std::int16_t> Samples(std::size_t first, std::size_t count) const;
    // What the server says of the first playback stream of application: its
    // name, the name the mixer shows for its program, and its channel volumes.
    struct ServerStream {
        bool Found = false;
        std::uint32_t Index = 0;
        std::string Name;
        std::string ApplicationName;
        std::vector<std::uint32_t> Volumes;
    };
    ServerStream FindStream(const std::string& application) const;
    // The latency the sink is configured for, in microseconds; 0 when unknown.
    std::uint64_t SinkLatency(const std::string& sink) const;

    // When the piece holding frame arrived: a little after the server mixed
    // it (at most a piece later). Clock's epoch when unknown.
    Clock::time_point ArrivalOf(std::size_t frame) const;

private:
    struct Piece {
        std::size_t EndFrame;
        Clock::time_point Time;
    };

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnSinkInput(pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    static void OnSink(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
    void Teardown();

    std::string Source;
    pa_threaded_mainloop* Mainloop = nullptr;
    pa_context* Context = nullptr;
    pa_stream* Stream = nullptr;
    std::vector<std::int16_t> Data;
    std::size_t CapacityFrames;
    std::vector<Piece> Pieces;
    mutable ServerStream Found;
    mutable std::string Wanted;
    mutable bool ListDone = false;
    mutable std::uint64_t FoundLatency = 0;
};
