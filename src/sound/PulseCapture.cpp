#include "sound/PulseCapture.h"

#include <pulse/pulseaudio.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// Pieces of 10 ms: the display follows a new note well within 150 ms.
constexpr pa_usec_t FragmentUsec = 10000;

// A recording stream delivers every FragmentUsec; after this long without a
// piece the server is asked whether it is there, and it answers in a millisecond or two.
constexpr auto QuietLimit = 100ms;
constexpr auto AnswerLimit = 300ms;
// A missing source is looked for again this often; each try is a round trip.
constexpr auto SourceRetryInterval = 1s;

using Lock = PulseConnection::Lock;
constexpr auto Forget = &PulseConnection::Forget;

void CopyText(char (&to)[512], const char* from)
{
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

}  // namespace

PulseCapture::PulseCapture(QObject* parent, unsigned rate)
    : QObject(parent),
      SampleRate(rate),
      Watch(Server, *this,
            {NoServerText, NoAnswerText, "velmo: no sound input: ", nullptr,
             PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER}),
      RawSources(std::make_unique<RawSource[]>(MaxSources))
{
    static_assert(MaxText == 512, "CopyText writes 512-byte fields");
    connect(&Watch, &PulseWatch::ProblemChanged, this, &PulseCapture::ProblemChanged);
    connect(&Watch, &PulseWatch::Diagnostic, this, &PulseCapture::Diagnostic);
    Watch.Start();
}

PulseCapture::~PulseCapture()
{
    Watch.Close();
}

void PulseCapture::Start(const std::string& source)
{
    Wanted = true;
    WantedSource = source;
    if (!Watch.Working())
        return;
    const Clock::time_point now = Clock::now();
    Lock lock(Server);
    SourceMissing = false;
    if (Server.Ready())
        OpenStream(now);
}

void PulseCapture::Stop()
{
    Wanted = false;
    if (!Watch.Working())
        return;
    {
        Lock lock(Server);
        // One still being created is withdrawn by Watch once the server has confirmed it.
        if (!Stream || pa_stream_get_state(Stream.get()) != PA_STREAM_CREATING)
            Stream.reset();
        SourceMissing = false;
    }
    Watch.Update();
}

void PulseCapture::RequestSources()
{
    if (!Watch.Working())
        return;
    Lock lock(Server);
    ListRequested = true;
    ListWanted = true;
    ListSources();
}

void PulseCapture::Disconnecting()
{
    Stream.reset();
    ListOutstanding = false;
}

void PulseCapture::OpenStream(Clock::time_point now)
{
    // A stream the server has not confirmed yet cannot be withdrawn; Watch replaces it once it is ready.
    if (Stream && pa_stream_get_state(Stream.get()) == PA_STREAM_CREATING)
        return;
    Stream.reset();
    LastStreamOpen = now;
    LastRead.store(now.time_since_epoch().count(), std::memory_order_relaxed);

    const pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, SampleRate, 1};
    pa_proplist* properties = PulseConnection::ProgramProperties("production");
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, PulseConnection::ProgramName);
    Stream.reset(
        pa_stream_new_with_proplist(Server.Context(), PulseConnection::ProgramName, &sampleSpec, nullptr, properties));
    pa_proplist_free(properties);
    if (!Stream)
        return;
    OpenSource = WantedSource;
    pa_stream_set_state_callback(Stream.get(), OnStreamState, this);
    pa_stream_set_read_callback(Stream.get(), OnRead, this);

    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(pa_usec_to_bytes(FragmentUsec, &sampleSpec));
    // A source the user chose stays chosen: when it goes, the stream ends rather than moving elsewhere.
    auto flags = PA_STREAM_ADJUST_LATENCY;
    if (!OpenSource.empty())
        flags = pa_stream_flags_t(flags | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(Stream.get(), OpenSource.empty() ? nullptr : OpenSource.c_str(), &attributes, flags) <
        0)
        Stream.reset();
}

void PulseCapture::ListSources()
{
    // A new list would overwrite one that has arrived but is not copied yet.
    if (!ListWanted || ListOutstanding || ListArrived || !Server.Ready())
        return;
    ListWanted = false;
    RawCount = 0;
    DefaultSource[0] = '\0';
    // The server answers in order: its default source is known before the list ends.
    Forget(pa_context_get_server_info(Server.Context(), OnServerInfo, this));
    pa_operation* operation = pa_context_get_source_info_list(Server.Context(), OnSourceInfo, this);
    ListOutstanding = operation != nullptr;
    Forget(operation);
}

void PulseCapture::Woken()
{
    bool listed = false;
    {
        Lock lock(Server);
        if (ListArrived) {
            ListArrived = false;
            CurrentSources = CopySources();
            listed = true;
            // A list asked for while this one waited to be copied starts now.
            ListSources();
        }
    }
    if (listed)
        emit SourcesListed(CurrentSources);
    if (DataPosted.exchange(false))
        emit SamplesArrived();
}

std::string PulseCapture::Serve(Clock::time_point now, bool back)
{
    // Sources may have come or gone while the server was away.
    if (back)
        ListWanted = ListRequested;
    ListSources();

    const pa_stream_state_t streamState = Stream ? pa_stream_get_state(Stream.get()) : PA_STREAM_UNCONNECTED;
    if (!Wanted) {
        if (Stream && streamState != PA_STREAM_CREATING)
            Stream.reset();
        return {};
    }
    if (streamState == PA_STREAM_READY) {
        SourceMissing = false;
        if (OpenSource != WantedSource) {
            OpenStream(now);
            return {};
        }
    } else if (streamState != PA_STREAM_CREATING) {
        // The server is there but the stream failed or ended: the source is missing.
        if (Stream) {
            // Only the source still wanted is missing; one left meanwhile is no matter.
            SourceMissing = OpenSource == WantedSource;
            Stream.reset();
        }
        if (!SourceMissing || now - LastStreamOpen >= SourceRetryInterval)
            OpenStream(now);
    }
    if (SourceMissing)
        return NoSourceText;

    // A source may pause, and a new stream may take a while (an idle null sink's
    // monitor first delivers the two seconds it mixed ahead), so only a server
    // that ignores a request is reported.
    const Clock::time_point lastRead{Clock::duration(LastRead.load(std::memory_order_relaxed))};
    return Watch.ProbeLate(now, now - lastRead > QuietLimit, AnswerLimit) ? NoAnswerText : std::string();
}

std::vector<PulseCapture::Source> PulseCapture::CopySources() const
{
    std::vector<Source> sources;
    sources.reserve(RawCount);
    for (std::size_t i = 0; i < RawCount; ++i) {
        const RawSource& raw = RawSources[i];
        Source source{raw.Name, raw.Description, raw.Monitor, std::strcmp(raw.Name, DefaultSource) == 0};
        if (source.Default)
            sources.insert(sources.begin(), std::move(source));
        else
            sources.push_back(std::move(source));
    }
    return sources;
}

void PulseCapture::OnStreamState(pa_stream*, void* self)
{
    static_cast<PulseCapture*>(self)->Watch.Wake();
}

void PulseCapture::Event(int type, std::uint32_t)
{
    const auto facility = pa_subscription_event_type_t(type) & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    if (ListRequested) {
        ListWanted = true;
        Watch.Wake();
    }
}

void PulseCapture::OnServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    if (info)
        CopyText(capture->DefaultSource, info->default_source_name);
}

void PulseCapture::OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    if (info && capture->RawCount < MaxSources) {
        RawSource& raw = capture->RawSources[capture->RawCount++];
        CopyText(raw.Name, info->name);
        CopyText(raw.Description, info->description);
        raw.Monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    }
    if (eol) {
        capture->ListOutstanding = false;
        capture->ListArrived = true;
        capture->Watch.Wake();
    }
}

void PulseCapture::OnRead(pa_stream* stream, std::size_t, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    bool arrived = false;
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        // A hole in the recording stands for that much silence.
        if (data)
            capture->Ring.Write(static_cast<const float*>(data), bytes / sizeof(float));
        else
            capture->Ring.WriteSilence(bytes / sizeof(float));
        pa_stream_drop(stream);
        arrived = true;
    }
    if (!arrived)
        return;
    capture->LastRead.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    if (!capture->DataPosted.exchange(true))
        capture->Watch.Wake();
}
