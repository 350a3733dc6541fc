#include "MonitorRecorder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <thread>

namespace {
constexpr pa_usec_t FragmentUsec = 10000;
}

MonitorRecorder::MonitorRecorder(std::string source, unsigned seconds)
    : Source(std::move(source)),
      CapacityFrames(std::size_t(seconds) * Rate)
{
    Data.reserve(CapacityFrames * Channels);
    Pieces.reserve(std::size_t(seconds) * 1000);
}

MonitorRecorder::~MonitorRecorder()
{
    Teardown();
}

void MonitorRecorder::Teardown()
{
    if (!Mainloop)
        return;
    pa_threaded_mainloop_lock(Mainloop);
    if (Stream) {
        pa_stream_set_read_callback(Stream, nullptr, nullptr);
        pa_stream_set_state_callback(Stream, nullptr, nullptr);
        pa_stream_disconnect(Stream);
        pa_stream_unref(Stream);
        Stream = nullptr;
    }
    if (Context) {
        pa_context_set_state_callback(Context, nullptr, nullptr);
        pa_context_disconnect(Context);
        pa_context_unref(Context);
        Context = nullptr;
    }
    pa_threaded_mainloop_unlock(Mainloop);
    pa_threaded_mainloop_stop(Mainloop);
    pa_threaded_mainloop_free(Mainloop);
    Mainloop = nullptr;
}

bool MonitorRecorder::Start(std::string& error)
{
    Mainloop = pa_threaded_mainloop_new();
    if (!Mainloop || pa_threaded_mainloop_start(Mainloop) < 0) {
        error = "no mainloop";
        return false;
    }
    pa_threaded_mainloop_lock(Mainloop);
    Context = pa_context_new(pa_threaded_mainloop_get_api(Mainloop), "velmo-test-recorder");
    pa_context_set_state_callback(Context, OnContextState, this);
    bool ok = pa_context_connect(Context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    while (ok) {
        const pa_context_state_t state = pa_context_get_state(Context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            ok = false;
        else
            pa_threaded_mainloop_wait(Mainloop);
    }
    if (ok) {
        const pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, Rate, Channels};
        Stream = pa_stream_new(Context, "velmo-test-recording", &sampleSpec, nullptr);
        pa_stream_set_state_callback(Stream, OnStreamState, this);
        pa_stream_set_read_callback(Stream, OnRead, this);
        pa_buffer_attr attributes;
        attributes.maxlength = std::uint32_t(-1);
        attributes.fragsize = std::uint32_t(pa_usec_to_bytes(FragmentUsec, &sampleSpec));
        attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
        // The monitor's latency is the sink's: ask for no less than the player does, yet
        // enough to keep pieces coming while the player is silent.
        ok = pa_stream_connect_record(Stream, Source.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) >= 0;
        while (ok) {
            const pa_stream_state_t state = pa_stream_get_state(Stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state))
                ok = false;
            else
                pa_threaded_mainloop_wait(Mainloop);
        }
    }
    if (!ok)
        error = pa_strerror(pa_context_errno(Context));
    pa_threaded_mainloop_unlock(Mainloop);
    return ok;
}

void MonitorRecorder::Clear()
{
    pa_threaded_mainloop_lock(Mainloop);
    Data.clear();
    Pieces.clear();
    pa_threaded_mainloop_unlock(Mainloop);
}

std::size_t MonitorRecorder::Frames() const
{
    pa_threaded_mainloop_lock(Mainloop);
    const std::size_t frames = Data.size() / Channels;
    pa_threaded_mainloop_unlock(Mainloop);
    return frames;
}

bool MonitorRecorder::WaitForFrames(std::size_t frames, unsigned timeoutMs) const
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Frames() < frames) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::int16_t> MonitorRecorder::Samples(std::size_t first, std::size_t count) const
{
    pa_threaded_mainloop_lock(Mainloop);
    const std::size_t available = Data.size() / Channels;
    first = std::min(first, available);
    count = std::min(count, available - first);
    std::vector<std::int16_t> samples(Data.begin() + std::ptrdiff_t(first * Channels),
                                      Data.begin() + std::ptrdiff_t((first + count) * Channels));
    pa_threaded_mainloop_unlock(Mainloop);
    return samples;
}

MonitorRecorder::Clock::time_point MonitorRecorder::ArrivalOf(std::size_t frame) const
{
    pa_threaded_mainloop_lock(Mainloop);
    Clock::time_point arrival{};
    const auto piece = std::upper_bound(Pieces.begin(), Pieces.end(), frame,
                                        [](std::size_t f, const Piece& p) { return f < p.EndFrame; });
    if (piece != Pieces.end())
        arrival = piece->Time;
    pa_threaded_mainloop_unlock(Mainloop);
    return arrival;
}

MonitorRecorder::ServerStream MonitorRecorder::FindStream(const std::string& application) const
{
    pa_threaded_mainloop_lock(Mainloop);
    Found = {};
    Wanted = application;
    ListDone = false;
    pa_operation* operation =
        pa_context_get_sink_input_info_list(Context, OnSinkInput, const_cast<MonitorRecorder*>(this));
    while (operation && !ListDone && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(Mainloop);
    if (operation)
        pa_operation_unref(operation);
    ServerStream found = Found;
    pa_threaded_mainloop_unlock(Mainloop);
    return found;
}

std::uint64_t MonitorRecorder::SinkLatency(const std::string& sink) const
{
    pa_threaded_mainloop_lock(Mainloop);
    FoundLatency = 0;
    ListDone = false;
    pa_operation* operation =
        pa_context_get_sink_info_by_name(Context, sink.c_str(), OnSink, const_cast<MonitorRecorder*>(this));
    while (operation && !ListDone && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(Mainloop);
    if (operation)
        pa_operation_unref(operation);
    const std::uint64_t latency = FoundLatency;
    pa_threaded_mainloop_unlock(Mainloop);
    return latency;
}

void MonitorRecorder::OnSink(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* recorder = static_cast<MonitorRecorder*>(self);
    if (info)
        recorder->FoundLatency = info->configured_latency;
    if (eol)
        recorder->ListDone = true;
    pa_threaded_mainloop_signal(recorder->Mainloop, 0);
}

void MonitorRecorder::OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    auto* recorder = static_cast<MonitorRecorder*>(self);
    if (info && !recorder->Found.Found) {
        const char* application = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME);
        if (application && recorder->Wanted == application) {
            recorder->Found.Found = true;
            recorder->Found.Index = info->index;
            recorder->Found.Name = info->name ? info->name : "";
            recorder->Found.ApplicationName = application;
            recorder->Found.Volumes.assign(info->volume.values, info->volume.values + info->volume.channels);
        }
    }
    if (eol)
        recorder->ListDone = true;
    pa_threaded_mainloop_signal(recorder->Mainloop, 0);
}

void MonitorRecorder::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->Mainloop, 0);
}

void MonitorRecorder::OnStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<MonitorRecorder*>(self)->Mainloop, 0);
}

void MonitorRecorder::OnRead(pa_stream* stream, std::size_t, void* self)
{
    auto* recorder = static_cast<MonitorRecorder*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) >= 0 && bytes > 0) {
        const std::size_t samples = bytes / sizeof(std::int16_t);
        const std::size_t room = recorder->CapacityFrames * Channels - recorder->Data.size();
        const std::size_t taken = std::min(samples, room);
        if (data) {
            const auto* in = static_cast<const std::int16_t*>(data);
            recorder->Data.insert(recorder->Data.end(), in, in + taken);
        } else {
            recorder->Data.insert(recorder->Data.end(), taken, std::int16_t(0));
        }
        if (taken > 0 && recorder->Pieces.size() < recorder->Pieces.capacity())
            recorder->Pieces.push_back({recorder->Data.size() / Channels, Clock::now()});
        pa_stream_drop(stream);
    }
}
