#include "sound/PulseSoundPlayer.h"

#include "audio/SampleRates.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// A tone must start, change and stop within 50 ms of the call, yet survive a
// feeder that is late now and then. So the server queues a long stretch of
// the loop (QueueUsec) but asks for more every RequestUsec, which is also as far
// ahead as the sink mixes (early requests); a new tone or a stop throws the
// queue away, and is heard once the sink has played what it mixed.
constexpr pa_usec_t QueueUsec = 200000;
constexpr pa_usec_t RequestUsec = 10000;
// Written together with the flush, so the server never waits for a new tone's first samples.
constexpr pa_usec_t AheadUsec = 3 * RequestUsec;

// A playing stream is asked for samples every RequestUsec and a probe is
// answered in a millisecond or two: either one missing this long means the
// server does not answer.
constexpr auto AnswerLimit = 400ms;

// What the server files the tone under.
constexpr const char* MediaRole = "music";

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

using Lock = PulseConnection::Lock;
constexpr auto Forget = &PulseConnection::Forget;

void FillVolume(pa_cvolume& volume, unsigned channels, std::uint32_t leftAndRight)
{
    pa_cvolume_init(&volume);
    volume.channels = std::uint8_t(channels);
    volume.values[0] = PulseSoundPlayer::WordToVolume(leftAndRight & 0xFFFFu);
    if (channels > 1)
        volume.values[1] = PulseSoundPlayer::WordToVolume(leftAndRight >> 16);
}

}  // namespace

PulseSoundPlayer::PulseSoundPlayer(QObject* parent)
    : Watch(Server, *this,
            {NoServerText, NoAnswerText, "velmo: no sound server: ", MediaRole, PA_SUBSCRIPTION_MASK_SINK_INPUT})
{
    setParent(parent);
    Loops[0] = std::make_unique<unsigned char[]>(LoopCapacity);
    Loops[1] = std::make_unique<unsigned char[]>(LoopCapacity);
    connect(&Watch, &PulseWatch::ProblemChanged, this, &SoundPlayer::ProblemChanged);
    connect(&Watch, &PulseWatch::Diagnostic, this, &SoundPlayer::Diagnostic);
    Watch.Start();
}

PulseSoundPlayer::~PulseSoundPlayer()
{
    Watch.Close();
}

std::uint32_t PulseSoundPlayer::WordToVolume(std::uint32_t word)
{
    return pa_sw_volume_from_linear(double(std::min<std::uint32_t>(word, 0xFFFF)) / 0xFFFF);
}

std::uint32_t PulseSoundPlayer::VolumeToWord(std::uint32_t volume)
{
    // Near full scale several words share one server volume: take the highest,
    // so that a step the program set reads back as that step.
    std::uint32_t low = 0, high = 0xFFFF;
    while (low < high) {
        const std::uint32_t middle = (low + high + 1) / 2;
        if (WordToVolume(middle) <= volume)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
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
    if (!SampleRates::Contains(rate))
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
    if (!ParseImage(image, size, format, data, bytes) || !Watch.Working())
        return false;

    // The feeder never reads the spare buffer, so it is filled without the lock.
    const int spare = 1 - Playing;
    std::memcpy(Loops[spare].get(), data, bytes);

    const Clock::time_point now = Clock::now();
    Lock lock(Server);
    Playing = spare;
    LoopBytes = bytes;
    Position = 0;
    Sounding = true;
    Format = format;
    LastFeed = now;
    if (StreamReady() && StreamFormat == format) {
        // Write the new tone over what the server still holds of the old one,
        // from where it reads: the queue never runs dry, as it may after a flush.
        WriteAhead();
        if (Corked)
            Forget(pa_stream_cork(Stream.get(), 0, nullptr, nullptr));
        Corked = false;
    } else if (Server.Ready()) {
        // Another format needs a stream of its own; it asks for the tone once it is open.
        OpenStream(now);
    }
    // Without a server the tone waits in the loop buffer until one is back.
    return true;
}

void PulseSoundPlayer::Stop()
{
    if (!Watch.Working())
        return;
    Lock lock(Server);
    Sounding = false;
    if (StreamReady() && !Corked) {
        Forget(pa_stream_cork(Stream.get(), 1, nullptr, nullptr));
        Forget(pa_stream_flush(Stream.get(), nullptr, nullptr));
        Corked = true;
    }
}

std::uint32_t PulseSoundPlayer::Volume()
{
    return LastVolume;
}

void PulseSoundPlayer::SetVolume(std::uint32_t leftAndRight)
{
    LastVolume = leftAndRight;
    VolumeKnown = true;
    ++SetCount;
    if (!Watch.Working())
        return;
    Lock lock(Server);
    VolumeUnsent = true;
    if (StreamReady() && StreamIndexKnown)
        SendVolume();
}

std::string PulseSoundPlayer::Problem() const
{
    return Watch.Problem();
}

bool PulseSoundPlayer::StreamReady() const
{
    return Server.Ready() && Stream && pa_stream_get_state(Stream.get()) == PA_STREAM_READY;
}

void PulseSoundPlayer::Disconnecting()
{
    Stream.reset();
    StreamIndexKnown = false;
    QueryOutstanding = false;
}

void PulseSoundPlayer::OpenStream(Clock::time_point now)
{
    // A stream the server has not confirmed yet cannot be withdrawn; it is replaced once it is ready.
    if (Stream && pa_stream_get_state(Stream.get()) == PA_STREAM_CREATING)
        return;
    Stream.reset();
    StreamIndexKnown = false;
    LastStreamOpen = now;
    LastFeed = now;
    pa_sample_spec sampleSpec;
    sampleSpec.format = Format.Bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleSpec.rate = Format.Rate;
    sampleSpec.channels = std::uint8_t(Format.Channels);
    pa_channel_map map;
    pa_channel_map_init_auto(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);

    pa_proplist* properties = PulseConnection::ProgramProperties(MediaRole);
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, PulseConnection::ProgramName);
    Stream.reset(
        pa_stream_new_with_proplist(Server.Context(), PulseConnection::ProgramName, &sampleSpec, &map, properties));
    pa_proplist_free(properties);
    if (!Stream)
        return;

    StreamFormat = Format;
    FrameBytes = pa_frame_size(&sampleSpec);
    SilenceByte = Format.Bits == 8 ? 0x80 : 0;
    Corked = !Sounding;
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
    FillVolume(volume, Format.Channels, LastVolume);
    const auto flags = pa_stream_flags_t(PA_STREAM_EARLY_REQUESTS | (Corked ? PA_STREAM_START_CORKED : 0));
    if (pa_stream_connect_playback(Stream.get(), nullptr, &attributes, flags, VolumeKnown ? &volume : nullptr,
                                   nullptr) < 0) {
        Stream.reset();
        return;
    }
    if (VolumeKnown)
        VolumeUnsent = false;
}

void PulseSoundPlayer::SendVolume()
{
    pa_cvolume volume;
    FillVolume(volume, StreamFormat.Channels, LastVolume);
    Forget(pa_context_set_sink_input_volume(Server.Context(), StreamIndex, &volume, nullptr, nullptr));
    VolumeUnsent = false;
}

void PulseSoundPlayer::WriteAhead()
{
    pa_sample_spec sampleSpec;
    sampleSpec.format = StreamFormat.Bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleSpec.rate = StreamFormat.Rate;
    sampleSpec.channels = std::uint8_t(StreamFormat.Channels);
    Feed(Stream.get(), pa_usec_to_bytes(AheadUsec, &sampleSpec), PA_SEEK_RELATIVE_ON_READ);
}

void PulseSoundPlayer::Woken()
{
    bool volumeChanged = false;
    {
        Lock lock(Server);
        volumeChanged = TakeVolumeInfo();
    }
    if (volumeChanged)
        emit VolumeChanged();
}

bool PulseSoundPlayer::TakeVolumeInfo()
{
    if (!InfoArrived)
        return false;
    InfoArrived = false;
    // An answer about a volume the program has changed since is old news.
    if (QuerySetCount != SetCount || VolumeUnsent || InfoChannels == 0)
        return false;
    pa_cvolume kept;
    FillVolume(kept, InfoChannels, LastVolume);
    const bool same = InfoLevels[0] == kept.values[0] && (InfoChannels < 2 || InfoLevels[1] == kept.values[1]);
    if (same && VolumeKnown)
        return false;
    const std::uint32_t left = VolumeToWord(InfoLevels[0]);
    const std::uint32_t right = InfoChannels > 1 ? VolumeToWord(InfoLevels[1]) : left;
    LastVolume = left | right << 16;
    VolumeKnown = true;
    return true;
}

std::string PulseSoundPlayer::Serve(Clock::time_point now, bool)
{
    const pa_stream_state_t streamState = Stream ? pa_stream_get_state(Stream.get()) : PA_STREAM_FAILED;
    if (!PA_STREAM_IS_GOOD(streamState) && now - LastStreamOpen >= PulseWatch::RetryInterval)
        OpenStream(now);
    if (StreamReady() && StreamFormat != Format)
        OpenStream(now);
    if (StreamReady()) {
        if (!StreamIndexKnown) {
            StreamIndex = pa_stream_get_index(Stream.get());
            StreamIndexKnown = true;
            VolumeEvent = true;
        }
        if (Sounding && Corked) {
            WriteAhead();
            Forget(pa_stream_cork(Stream.get(), 0, nullptr, nullptr));
            Corked = false;
        } else if (!Sounding && !Corked) {
            Forget(pa_stream_cork(Stream.get(), 1, nullptr, nullptr));
            Forget(pa_stream_flush(Stream.get(), nullptr, nullptr));
            Corked = true;
        }
        if (VolumeUnsent)
            SendVolume();
        if (VolumeEvent && !QueryOutstanding) {
            VolumeEvent = false;
            pa_operation* operation =
                pa_context_get_sink_input_info(Server.Context(), StreamIndex, OnSinkInputInfo, this);
            if (operation) {
                QueryOutstanding = true;
                QuerySetCount = SetCount;
                pa_operation_unref(operation);
            }
        }
    }

    // A sounding stream asks for samples all the time; only a quiet one needs asking.
    const bool probeLate = Watch.ProbeLate(now, !Sounding, AnswerLimit);
    const bool feedLate = Sounding && now - LastFeed > AnswerLimit;
    return probeLate || feedLate ? NoAnswerText : std::string();
}

void PulseSoundPlayer::OnStreamState(pa_stream*, void* self)
{
    static_cast<PulseSoundPlayer*>(self)->Watch.Wake();
}

void PulseSoundPlayer::Event(int type, std::uint32_t index)
{
    const auto event = pa_subscription_event_type_t(type);
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT ||
        (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE || !StreamIndexKnown ||
        index != StreamIndex)
        return;
    VolumeEvent = true;
    Watch.Wake();
}

void PulseSoundPlayer::OnSinkInputInfo(pa_context*, const pa_sink_input_info* info, int eol, void* self)
{
    auto* player = static_cast<PulseSoundPlayer*>(self);
    if (info) {
        player->InfoChannels = info->volume.channels;
        player->InfoLevels[0] = info->volume.values[0];
        player->InfoLevels[1] = info->volume.channels > 1 ? info->volume.values[1] : info->volume.values[0];
        player->InfoArrived = true;
    }
    if (eol) {
        player->QueryOutstanding = false;
        player->Watch.Wake();
    }
}

void PulseSoundPlayer::OnWrite(pa_stream* stream, std::size_t bytes, void* self)
{
    static_cast<PulseSoundPlayer*>(self)->Feed(stream, bytes, PA_SEEK_RELATIVE);
}

void PulseSoundPlayer::Feed(pa_stream* stream, std::size_t bytes, int firstSeek)
{
    auto seek = pa_seek_mode_t(firstSeek);
    LastFeed = Clock::now();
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
        if (!Sounding || StreamFormat != Format) {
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
        pa_stream_write(stream, buffer, length, nullptr, 0, seek);
        seek = PA_SEEK_RELATIVE;
        bytes -= std::min(length, bytes);
    }
}
