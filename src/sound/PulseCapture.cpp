#include "sound/PulseCapture.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Pieces of 10 ms: the display follows a new note well within 150 ms.
constexpr pa_usec_t FragmentUsec = 10000;

// A recording stream delivers every FragmentUsec; after this long without a
// piece the server is asked whether it is there, and it answers in a millisecond or two.
constexpr auto QuietLimit = 100ms;
constexpr auto AnswerLimit = 300ms;
constexpr auto ProbeInterval = 200ms;
// Connecting takes a round trip or two; under load, a little longer.
constexpr auto ConnectLimit = 400ms;
constexpr auto RetryInterval = 300ms;
// A missing source is looked for again this often; each try is a round trip.
constexpr auto SourceRetryInterval = 1s;
constexpr int WatchdogMs = 200;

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
      RawSources(std::make_unique<RawSource[]>(MaxSources))
{
    static_assert(MaxText == 512, "CopyText writes 512-byte fields");
    WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!Working()) {
        Tell(std::string("velmo: no sound input: ") + pa_strerror(PA_ERR_INTERNAL));
        CurrentProblem = NoServerText;
        return;
    }
    WakeNotifier = std::make_unique<QSocketNotifier>(WakeFd, QSocketNotifier::Read);
    connect(WakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(WakeFd, &count, sizeof count);
        Update();
    });
    {
        Lock lock(Server);
        Connect(Clock::now());
    }
    connect(&Watchdog, &QTimer::timeout, this, &PulseCapture::Update);
    Watchdog.start(WatchdogMs);
}

PulseCapture::~PulseCapture()
{
    Watchdog.stop();
    WakeNotifier.reset();
    if (Server.Running()) {
        Lock lock(Server);
        Stream.reset();
        Server.Disconnect();
    }
    if (WakeFd >= 0)
        ::close(WakeFd);
}

void PulseCapture::Start(const std::string& source)
{
    Wanted = true;
    WantedSource = source;
    if (!Working())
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
    if (!Working())
        return;
    {
        Lock lock(Server);
        // One still being created is withdrawn by Watch once the server has confirmed it.
        if (!Stream || pa_stream_get_state(Stream.get()) != PA_STREAM_CREATING)
            Stream.reset();
        SourceMissing = false;
    }
    Update();
}

void PulseCapture::RequestSources()
{
    if (!Working())
        return;
    Lock lock(Server);
    ListRequested = true;
    ListWanted = true;
    if (Server.Ready() && !ListOutstanding)
        ListSources();
}

void PulseCapture::Connect(Clock::time_point now)
{
    Stream.reset();
    Subscribed = false;
    ListOutstanding = false;
    ProbeOutstanding = false;
    ConnectStarted = now;
    Server.Connect(OnContextState, OnSubscription, this);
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
    ListWanted = false;
    RawCount = 0;
    DefaultSource[0] = '\0';
    // The server answers in order: its default source is known before the list ends.
    Forget(pa_context_get_server_info(Server.Context(), OnServerInfo, this));
    pa_operation* operation = pa_context_get_source_info_list(Server.Context(), OnSourceInfo, this);
    ListOutstanding = operation != nullptr;
    Forget(operation);
}

void PulseCapture::Update()
{
    WakePosted = false;
    if (!Working())
        return;
    const Clock::time_point now = Clock::now();
    std::string problem;
    bool listed = false;
    {
        Lock lock(Server);
        problem = Watch(now);
        if (ListArrived) {
            ListArrived = false;
            CurrentSources = CopySources();
            listed = true;
        }
    }
    ReportProblem(problem);
    if (listed)
        emit SourcesListed(CurrentSources);
    if (DataPosted.exchange(false))
        emit SamplesArrived();
}

std::string PulseCapture::Watch(Clock::time_point now)
{
    const auto state = pa_context_state_t(Server.State());
    if (!PA_CONTEXT_IS_GOOD(state)) {
        if (!Lost) {
            Lost = true;
            Tell("velmo: no sound input: " + Server.LostReason());
        }
        if (now - ConnectStarted >= RetryInterval)
            Connect(now);
        return NoServerText;
    }
    if (state != PA_CONTEXT_READY) {
        if (Lost)
            return NoServerText;
        return now - ConnectStarted > ConnectLimit ? NoAnswerText : std::string();
    }
    if (Lost) {
        Lost = false;
        // Sources may have come or gone while the server was away.
        ListWanted = ListRequested;
    }

    if (!Subscribed) {
        Forget(pa_context_subscribe(Server.Context(),
                                    pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                                    nullptr, nullptr));
        Subscribed = true;
    }
    if (ListWanted && !ListOutstanding)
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
            SourceMissing = true;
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
    if (ProbeOutstanding && ProbeAnswered)
        ProbeOutstanding = false;
    if (now - lastRead > QuietLimit && !ProbeOutstanding && now - ProbeSent >= ProbeInterval) {
        pa_operation* operation = pa_context_get_server_info(Server.Context(), OnProbeAnswer, this);
        if (operation) {
            ProbeOutstanding = true;
            ProbeAnswered = false;
            ProbeSent = now;
            pa_operation_unref(operation);
        }
    }
    return ProbeOutstanding && now - ProbeSent > AnswerLimit ? NoAnswerText : std::string();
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

void PulseCapture::ReportProblem(const std::string& problem)
{
    if (problem == CurrentProblem)
        return;
    if (problem == NoAnswerText)
        Tell("velmo: the sound server does not answer");
    CurrentProblem = problem;
    emit ProblemChanged();
}

void PulseCapture::Tell(const std::string& line)
{
    // Queued: the constructor tells before anyone listens, and Watch under the mainloop lock.
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(line)] { emit Diagnostic(text); }, Qt::QueuedConnection);
}

void PulseCapture::Wake()
{
    if (!WakePosted.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(WakeFd, &one, sizeof one);
    }
}

void PulseCapture::OnContextState(pa_context*, void* self)
{
    static_cast<PulseCapture*>(self)->Wake();
}

void PulseCapture::OnStreamState(pa_stream*, void* self)
{
    static_cast<PulseCapture*>(self)->Wake();
}

void PulseCapture::OnSubscription(pa_context*, int type, std::uint32_t, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    const auto facility = pa_subscription_event_type_t(type) & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SERVER)
        return;
    if (capture->ListRequested) {
        capture->ListWanted = true;
        capture->Wake();
    }
}

void PulseCapture::OnServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    if (info)
        CopyText(capture->DefaultSource, info->default_source_name);
}

void PulseCapture::OnProbeAnswer(pa_context*, const pa_server_info*, void* self)
{
    auto* capture = static_cast<PulseCapture*>(self);
    capture->ProbeAnswered = true;
    capture->Wake();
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
        capture->Wake();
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
        capture->Wake();
}
