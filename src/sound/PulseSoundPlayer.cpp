#include "sound/PulseSoundPlayer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A tone must start, change and stop within 50 ms of the call, yet survive a
// feeder that is late now and then. So the server queues a long stretch of
// the loop (QueueUsec) but asks for more every RequestUsec, which is also as far
// ahead as the sink mixes (early requests); a new tone or a stop throws the
// queue away, and is heard once the sink has played what it mixed.
constexpr pa_usec_t QueueUsec = 200000;
constexpr pa_usec_t RequestUsec = 10000;

constexpr unsigned ConnectWaitMs = 1000;
constexpr unsigned QueryWaitMs = 500;

constexpr const char* ProgramName = "Velmo";
constexpr const char* NoServerText = "Geen geluid: de geluidsserver is niet bereikbaar";

std::uint32_t ReadLe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t ReadLe16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

bool HasId(const unsigned char* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : Mainloop(mainloop) { pa_threaded_mainloop_lock(Mainloop); }
    ~MainloopLock() { pa_threaded_mainloop_unlock(Mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* Mainloop;
};

void Forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

pa_proplist* ProgramProperties()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, ProgramName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "nl.hollomark.Velmo");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "velmo");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
    return properties;
}

void FillVolume(pa_cvolume& volume, unsigned channels, std::uint32_t leftAndRight)
{
    pa_cvolume_init(&volume);
    volume.channels = std::uint8_t(channels);
    volume.values[0] = PulseSoundPlayer::WordToVolume(leftAndRight & 0xFFFFu);
    if (channels > 1)
        volume.values[1] = PulseSoundPlayer::WordToVolume(leftAndRight >> 16);
}

}  // namespace

void PulseSoundPlayer::MainloopDeleter::operator()(pa_threaded_mainloop* mainloop) const
{
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

void PulseSoundPlayer::ContextDeleter::operator()(pa_context* context) const
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

void PulseSoundPlayer::StreamDeleter::operator()(pa_stream* stream) const
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

PulseSoundPlayer::PulseSoundPlayer()
{
    Loops[0] = std::make_unique<unsigned char[]>(LoopCapacity);
    Loops[1] = std::make_unique<unsigned char[]>(LoopCapacity);

    Mainloop.reset(pa_threaded_mainloop_new());
    if (Mainloop && pa_threaded_mainloop_start(Mainloop.get()) < 0)
        Mainloop.reset();
    if (!Mainloop) {
        NoteServerLost();
        return;
    }
    MainloopLock lock(Mainloop.get());
    // A corked stream from the start makes the program known to the server's
    // mixer and gives the volume the server remembers for it.
    if (EnsureContext() && OpenStream({44100, 2, 16}, false))
        QueryVolume();
}

PulseSoundPlayer::~PulseSoundPlayer()
{
    if (!Mainloop)
        return;
    {
        MainloopLock lock(Mainloop.get());
        Stream.reset();
        Context.reset();
    }
    Mainloop.reset();
}

std::uint32_t PulseSoundPlayer::WordToVolume(std::uint32_t word)
{
    const std::uint64_t span = PA_VOLUME_NORM - PA_VOLUME_MUTED;
    return std::uint32_t(PA_VOLUME_MUTED + (std::min<std::uint32_t>(word, 0xFFFF) * span + 0x7FFF) / 0xFFFF);
}

std::uint32_t PulseSoundPlayer::VolumeToWord(std::uint32_t volume)
{
    if (volume >= PA_VOLUME_NORM)
        return 0xFFFF;
    if (volume <= PA_VOLUME_MUTED)
        return 0;
    const std::uint64_t span = PA_VOLUME_NORM - PA_VOLUME_MUTED;
    return std::uint32_t(((volume - PA_VOLUME_MUTED) * std::uint64_t(0xFFFF) + span / 2) / span);
}

bool PulseSoundPlayer::ParseImage(const unsigned char* image, std::size_t size, LoopFormat& format,
                                  const unsigned char*& data, std::size_t& dataBytes)
{
    if (!image || size < 44)
        return false;
    if (!HasId(image, "RIFF") || !HasId(image + 8, "WAVE") || !HasId(image + 12, "fmt ") || !HasId(image + 36, "data"))
        return false;
    if (ReadLe32(image + 16) != 16 || ReadLe16(image + 20) != 1)
        return false;
    const std::uint16_t channels = ReadLe16(image + 22);
    const std::uint32_t rate = ReadLe32(image + 24);
    const std::uint32_t byteRate = ReadLe32(image + 28);
    const std::uint16_t blockSize = ReadLe16(image + 32);
    const std::uint16_t bits = ReadLe16(image + 34);
    const std::uint32_t bytes = ReadLe32(image + 40);
    if (channels != 1 && channels != 2)
        return false;
    if (bits != 8 && bits != 16)
        return false;
    if (rate != 22050 && rate != 44100 && rate != 48000 && rate != 96000)
        return false;
    if (blockSize != channels * bits / 8 || byteRate != rate * blockSize)
        return false;
    if (bytes == 0 || bytes % blockSize != 0 || bytes > size - 44 || bytes > LoopCapacity)
        return false;
    format = {rate, channels, bits};
    data = image + 44;
    dataBytes = bytes;
    return true;
}

bool PulseSoundPlayer::PlayLoop(const unsigned char* image, std::size_t size)
{
    LoopFormat format;
    const unsigned char* data = nullptr;
    std::size_t bytes = 0;
    if (!ParseImage(image, size, format, data, bytes) || !Mainloop)
        return false;

    // The feeder never reads the spare buffer, so it is filled without the lock.
    const int spare = 1 - Playing;
    std::memcpy(Loops[spare].get(), data, bytes);

    MainloopLock lock(Mainloop.get());
    if (!EnsureContext())
        return false;
    if (StreamReady() && StreamFormat == format) {
        Playing = spare;
        LoopBytes = bytes;
        Position = 0;
        Sounding = true;
        // Drop what the server still holds of the previous tone, then let it ask for the new one.
        Forget(pa_stream_flush(Stream.get(), nullptr, nullptr));
        if (Corked)
            Forget(pa_stream_cork(Stream.get(), 0, nullptr, nullptr));
        Corked = false;
        return true;
    }

    // Another format needs a stream of its own; keep the volume the old one had.
    if (StreamReady())
        QueryVolume();
    Stream.reset();
    Playing = spare;
    LoopBytes = bytes;
    Position = 0;
    Sounding = true;
    if (!OpenStream(format, true)) {
        Sounding = false;
        return false;
    }
    return true;
}

void PulseSoundPlayer::Stop()
{
    if (!Mainloop)
        return;
    MainloopLock lock(Mainloop.get());
    if (!ContextReady())
        NoteServerLost();
    Sounding = false;
    if (StreamReady()) {
        Forget(pa_stream_cork(Stream.get(), 1, nullptr, nullptr));
        Forget(pa_stream_flush(Stream.get(), nullptr, nullptr));
        Corked = true;
    }
}

std::uint32_t PulseSoundPlayer::Volume()
{
    if (!Mainloop)
        return LastVolume;
    MainloopLock lock(Mainloop.get());
    if (!ContextReady())
        NoteServerLost();
    if (StreamReady())
        QueryVolume();
    return LastVolume;
}

void PulseSoundPlayer::SetVolume(std::uint32_t leftAndRight)
{
    LastVolume = leftAndRight;
    VolumeKnown = true;
    if (!Mainloop)
        return;
    MainloopLock lock(Mainloop.get());
    if (!ContextReady())
        NoteServerLost();
    if (!StreamReady())
        return;
    pa_cvolume volume;
    FillVolume(volume, StreamFormat.Channels, leftAndRight);
    Forget(
        pa_context_set_sink_input_volume(Context.get(), pa_stream_get_index(Stream.get()), &volume, nullptr, nullptr));
}

std::string PulseSoundPlayer::Problem() const
{
    if (!Mainloop)
        return NoServerText;
    MainloopLock lock(Mainloop.get());
    return ContextReady() ? std::string() : std::string(NoServerText);
}

bool PulseSoundPlayer::ContextReady() const
{
    return Context && pa_context_get_state(Context.get()) == PA_CONTEXT_READY;
}

bool PulseSoundPlayer::StreamReady() const
{
    return ContextReady() && Stream && pa_stream_get_state(Stream.get()) == PA_STREAM_READY;
}

bool PulseSoundPlayer::EnsureContext()
{
    if (ContextReady())
        return true;
    if (Context)
        NoteServerLost();
    Stream.reset();
    Context.reset();

    pa_proplist* properties = ProgramProperties();
    Context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(Mainloop.get()), ProgramName, properties));
    pa_proplist_free(properties);
    if (!Context) {
        NoteServerLost();
        return false;
    }
    pa_context_set_state_callback(Context.get(), OnContextState, this);
    // No autospawn: starting a server is the desktop's business, and it could block.
    if (pa_context_connect(Context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        WaitFor(
            [this] {
                const pa_context_state_t state = pa_context_get_state(Context.get());
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            ConnectWaitMs);
    }
    if (!ContextReady()) {
        NoteServerLost();
        return false;
    }
    ServerLostReported = false;
    return true;
}

bool PulseSoundPlayer::OpenStream(const LoopFormat& format, bool playing)
{
    Stream.reset();
    pa_sample_spec sampleSpec;
    sampleSpec.format = format.Bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleSpec.rate = format.Rate;
    sampleSpec.channels = std::uint8_t(format.Channels);
    pa_channel_map map;
    pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);

    pa_proplist* properties = ProgramProperties();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, ProgramName);
    Stream.reset(pa_stream_new_with_proplist(Context.get(), ProgramName, &sampleSpec, &map, properties));
    pa_proplist_free(properties);
    if (!Stream)
        return false;

    StreamFormat = format;
    FrameBytes = pa_frame_size(&sampleSpec);
    SilenceByte = format.Bits == 8 ? 0x80 : 0;
    Corked = !playing;
    pa_stream_set_state_callback(Stream.get(), OnStreamState, this);
    pa_stream_set_write_callback(Stream.get(), OnWrite, this);

    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = std::uint32_t(pa_usec_to_bytes(QueueUsec, &sampleSpec));
    attributes.prebuf = std::uint32_t(pa_usec_to_bytes(RequestUsec, &sampleSpec));
    attributes.minreq = std::uint32_t(pa_usec_to_bytes(RequestUsec, &sampleSpec));
    attributes.fragsize = std::uint32_t(-1);

    // A new stream of a running program keeps the program's volume; the first
    // one gets what the server remembers.
    pa_cvolume volume;
    FillVolume(volume, format.Channels, LastVolume);
    const auto flags = pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | (playing ? 0 : PA_STREAM_START_CORKED));
    if (pa_stream_connect_playback(Stream.get(), nullptr, &attributes, flags, VolumeKnown ? &volume : nullptr,
                                   nullptr) < 0) {
        Stream.reset();
        return false;
    }
    WaitFor(
        [this] {
            const pa_stream_state_t state = pa_stream_get_state(Stream.get());
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        ConnectWaitMs);
    if (!StreamReady()) {
        Stream.reset();
        return false;
    }
    return true;
}

bool PulseSoundPlayer::QueryVolume()
{
    VolumeArrived = false;
    QueryFinished = false;
    pa_operation* operation =
        pa_context_get_sink_input_info(Context.get(), pa_stream_get_index(Stream.get()), OnSinkInputInfo, this);
    if (!operation)
        return false;
    if (!WaitFor([this] { return QueryFinished; }, QueryWaitMs))
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!VolumeArrived || QueriedChannels == 0)
        return false;
    const std::uint32_t left = VolumeToWord(QueriedLevels[0]);
    const std::uint32_t right = QueriedChannels > 1 ? VolumeToWord(QueriedLevels[1]) : left;
    LastVolume = left | right << 16;
    VolumeKnown = true;
    return true;
}

void PulseSoundPlayer::NoteServerLost()
{
    if (ServerLostReported)
        return;
    ServerLostReported = true;
    int error = Context ? pa_context_errno(Context.get()) : PA_ERR_INTERNAL;
    if (error == PA_OK)
        error = PA_ERR_TIMEOUT;
    std::fprintf(stderr, "velmo: no sound server: %s\n", pa_strerror(error));
}

bool PulseSoundPlayer::WaitFor(const std::function<bool()>& done, unsigned milliseconds)
{
    if (done())
        return true;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(Mainloop.get());
    struct timeval deadline;
    pa_gettimeofday(&deadline);
    pa_timeval_add(&deadline, pa_usec_t(milliseconds) * PA_USEC_PER_MSEC);
    TimedOut = false;
    pa_time_event* timer = api->time_new(api, &deadline, OnTimeout, this);
    while (!done() && !TimedOut)
        pa_threaded_mainloop_wait(Mainloop.get());
    api->time_free(timer);
    return done();
}

void PulseSoundPlayer::OnContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulseSoundPlayer*>(self)->Mainloop.get(), 0);
}

void PulseSoundPlayer::OnStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulseSoundPlayer*>(self)->Mainloop.get(), 0);
}

void PulseSoundPlayer::OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* player = static_cast<PulseSoundPlayer*>(self);
    player->TimedOut = true;
    pa_threaded_mainloop_signal(player->Mainloop.get(), 0);
}

void PulseSoundPlayer::OnSinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    auto* player = static_cast<PulseSoundPlayer*>(self);
    if (info) {
        player->QueriedChannels = info->volume.channels;
        player->QueriedLevels[0] = info->volume.values[0];
        player->QueriedLevels[1] = info->volume.channels > 1 ? info->volume.values[1] : info->volume.values[0];
        player->VolumeArrived = true;
    }
    if (eol)
        player->QueryFinished = true;
    pa_threaded_mainloop_signal(player->Mainloop.get(), 0);
}

void PulseSoundPlayer::OnWrite(pa_stream* stream, std::size_t bytes, void* self)
{
    static_cast<PulseSoundPlayer*>(self)->Feed(stream, bytes);
}

void PulseSoundPlayer::Feed(pa_stream* stream, std::size_t bytes)
{
    while (bytes >= FrameBytes) {
        void* buffer = nullptr;
        std::size_t length = bytes;
        if (pa_stream_begin_write(stream, &buffer, &length) < 0 || !buffer)
            return;
        length -= length % FrameBytes;
        if (length == 0) {
            pa_stream_cancel_write(stream);
            return;
        }
        auto* out = static_cast<unsigned char*>(buffer);
        if (!Sounding) {
            std::memset(out, SilenceByte, length);
        } else {
            const unsigned char* loop = Loops[Playing].get();
            for (std::size_t written = 0; written < length;) {
                const std::size_t piece = std::min(length - written, LoopBytes - Position);
                std::memcpy(out + written, loop + Position, piece);
                written += piece;
                Position += piece;
                if (Position == LoopBytes)
                    Position = 0;
            }
        }
        pa_stream_write(stream, buffer, length, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= std::min(length, bytes);
    }
}
