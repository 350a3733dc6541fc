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

constexpr const char* ProgramName = "Velmo";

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
    return properties;
}

void CopyText(char (&to)[512], const char* from)
{
    std::snprintf(to, sizeof to, "%s", from ? from : "");
}

}  // namespace

void PulseCapture::MainloopDeleter::operator()(pa_threaded_mainloop* mainloop) const
{
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

void PulseCapture::ContextDeleter::operator()(pa_context* context) const
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

void PulseCapture::StreamDeleter::operator()(pa_stream* stream) const
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

PulseCapture::PulseCapture(QObject* parent, unsigned rate)
    : QObject(parent),
      SampleRate(rate),
      RawSources(std::make_unique<RawSource[]>(MaxSources))
{
    static_assert(MaxText == 512, "CopyText writes 512-byte fields");
    WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Mainloop.reset(pa_threaded_mainloop_new());
    if (Mainloop && pa_threaded_mainloop_start(Mainloop.get()) < 0)
        Mainloop.reset();
    if (!Mainloop || WakeFd < 0) {
        std::fprintf(stderr, "velmo: no sound input: %s\n", pa_strerror(PA_ERR_INTERNAL));
        Mainloop.reset();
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
        MainloopLock lock(Mainloop.get());
        Connect(Clock::now());
    }
    connect(&Watchdog, &QTimer::timeout, this, &PulseCapture::Update);
    Watchdog.start(WatchdogMs);
}

PulseCapture::~PulseCapture()
{
    Watchdog.stop();
    WakeNotifier.reset();
    if (Mainloop) {
        {
            MainloopLock lock(Mainloop.get());
            Stream.reset();
            Context.reset();
        }
        Mainloop.reset();
    }
    if (WakeFd >= 0)
        ::close(WakeFd);
}

void PulseCapture::Start(const std::string& source)
{
    Wanted = true;
    WantedSource = source;
    if (!Mainloop)
        return;
    const Clock::time_point now = Clock::now();
    MainloopLock lock(Mainloop.get());
    SourceMissing = false;
    if (ContextReady())
        OpenStream(now);
}

void PulseCapture::Stop()
{
    Wanted = false;
    if (!Mainloop)
        return;
    {
        MainloopLock lock(Mainloop.get());
        // One still being created is withdrawn by Watch once the server has confirmed it.
        if (!Stream || pa_stream_get_state(Stream.get()) != PA_STREAM_CREATING)
            Stream.reset();
        SourceMissing = false;
    }
    Update();
}

void PulseCapture::RequestSources()
{
    if (!Mainloop)
        return;
    MainloopLock lock(Mainloop.get());
    ListRequested = true;
    ListWanted = true;
    if (ContextReady() && !ListOutstanding)
        ListSources();
}

bool PulseCapture::ContextReady() const
{
    return Context && pa_context_get_state(Context.get()) == PA_CONTEXT_READY;
}

void PulseCapture::Connect(Clock::time_point now)
{
    Stream.reset();
    Context.reset();
    Subscribed = false;
    ListOutstanding = false;
    ProbeOutstanding = false;
    ConnectStarted = now;

    pa_proplist* properties = ProgramProperties();
    Context.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(Mainloop.get()), ProgramName, properties));
    pa_proplist_free(properties);
    if (!Context)
        return;
    pa_context_set_state_callback(Context.get(), OnContextState, this);
    pa_context_set_subscribe_callback(
        Context.get(),
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
            OnSubscription(context, int(type), index, self);
        },
        this);
    // No autospawn: starting a server is the desktop's business, and it could block.
    pa_context_connect(Context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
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
    pa_proplist* properties = ProgramProperties();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, ProgramName);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "production");
    Stream.reset(pa_stream_new_with_proplist(Context.get(), ProgramName, &sampleSpec, nullptr, properties));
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
    Forget(pa_context_get_server_info(Context.get(), OnServerInfo, this));
    pa_operation* operation = pa_context_get_source_info_list(Context.get(), OnSourceInfo, this);
    ListOutstanding = operation != nullptr;
    Forget(operation);
}

void PulseCapture::Update()
{
    WakePosted = false;
    if (!Mainloop)
        return;
    const Clock::time_point now = Clock::now();
    std::string problem;
    bool listed = false;
    {
        MainloopLock lock(Mainloop.get());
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
    const pa_context_state_t state = Context ? pa_context_get_state(Context.get()) : PA_CONTEXT_FAILED;
    if (!PA_CONTEXT_IS_GOOD(state)) {
        if (!Lost) {
            Lost = true;
            int error = Context ? pa_context_errno(Context.get()) : PA_ERR_INTERNAL;
            if (error == PA_OK)
                error = PA_ERR_CONNECTIONTERMINATED;
            std::fprintf(stderr, "velmo: no sound input: %s\n", pa_strerror(error));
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
        Forget(pa_context_subscribe(Context.get(),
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
        pa_operation* operation = pa_context_get_server_info(Context.get(), OnProbeAnswer, this);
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
        std::fprintf(stderr, "velmo: the sound server does not answer\n");
    CurrentProblem = problem;
    emit ProblemChanged();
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
