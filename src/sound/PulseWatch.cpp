/*
 * Keeps a sound server connection going through one pass, Update, which runs on the user-interface
 * thread at each watchdog tick and whenever a libpulse callback writes to the eventfd. Under the
 * mainloop lock, Watch reads the context state, then reconnects, waits, or lets the owner serve
 * its stream, and returns a problem text. Once the lock is released, a changed text is announced
 * and the owner is woken.
 */
#include "sound/PulseWatch.h"

#include <pulse/pulseaudio.h>

#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Connecting takes a round trip or two; under load, a little longer.
constexpr auto ConnectLimit = 400ms;
constexpr auto ProbeInterval = 200ms;
// With an owner's answer limit on top, the window says the server does not
// answer within a second; a faster watchdog costs CPU while a stream runs.
constexpr int WatchdogMs = 200;

using Lock = PulseConnection::Lock;
constexpr auto Forget = &PulseConnection::Forget;

}  // namespace

PulseWatch::PulseWatch(PulseConnection& server, Owner& owner, const Setup& setup)
    : Server(server),
      Client(owner),
      Settings(setup),
      WakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

PulseWatch::~PulseWatch()
{
    if (WakeFd >= 0)
        ::close(WakeFd);
}

void PulseWatch::Start()
{
    if (!Working()) {
        Tell(Settings.LostLine + std::string(pa_strerror(PA_ERR_INTERNAL)));
        CurrentProblem = Settings.NoServerText;
        return;
    }
    WakeNotifier = std::make_unique<QSocketNotifier>(WakeFd, QSocketNotifier::Read);
    connect(WakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        // Reading resets the eventfd's counter; left unread, the descriptor would stay readable
        // and the notifier would fire again and again.
        [[maybe_unused]] const ssize_t got = ::read(WakeFd, &count, sizeof count);
        Update();
    });
    {
        Lock lock(Server);
        Connect(Clock::now());
    }
    connect(&Watchdog, &QTimer::timeout, this, &PulseWatch::Update);
    Watchdog.start(WatchdogMs);
}

void PulseWatch::Close()
{
    // Timer and notifier go first, so neither starts another Update; the owner then frees its
    // stream while the context still exists.
    Watchdog.stop();
    WakeNotifier.reset();
    if (!Server.Running())
        return;
    Lock lock(Server);
    Client.Disconnecting();
    Server.Disconnect();
}

void PulseWatch::Connect(Clock::time_point now)
{
    Client.Disconnecting();
    Subscribed = false;
    ProbeOutstanding = false;
    ConnectStarted = now;
    Server.Connect(OnContextState, OnEvent, this, Settings.MediaRole);
}

void PulseWatch::Update()
{
    // Cleared before any state is read: a callback arriving during this pass writes the eventfd
    // again and gets a pass of its own.
    WakePosted = false;
    if (!Working())
        return;
    const Clock::time_point now = Clock::now();
    std::string problem;
    {
        Lock lock(Server);
        problem = Watch(now);
    }
    ReportProblem(problem);
    Client.Woken();
}

std::string PulseWatch::Watch(Clock::time_point now)
{
    const auto state = pa_context_state_t(Server.State());
    if (!PA_CONTEXT_IS_GOOD(state)) {
        // Lost stays set until a context is ready, so failed retries add no further diagnostic
        // lines.
        if (!Lost) {
            Lost = true;
            Tell(Settings.LostLine + Server.LostReason());
        }
        if (now - ConnectStarted >= RetryInterval)
            Connect(now);
        return Settings.NoServerText;
    }
    if (state != PA_CONTEXT_READY) {
        // After a loss the text stays through each retry instead of blinking off while connecting;
        // a first attempt shows nothing until ConnectLimit has passed.
        if (Lost)
            return Settings.NoServerText;
        return now - ConnectStarted > ConnectLimit ? Settings.NoAnswerText : std::string();
    }
    // Serve sees back as true only in the first ready pass after a loss.
    const bool back = std::exchange(Lost, false);
    if (!Subscribed) {
        Forget(pa_context_subscribe(Server.Context(), pa_subscription_mask_t(Settings.Events), nullptr, nullptr));
        Subscribed = true;
    }
    return Client.Serve(now, back);
}

// An unanswered probe is not sent again: it counts as late until its answer comes or Connect drops
// it, even if quiet has ended. With a 400 ms limit, a probe sent at 0 is not late at 400 ms, but
// is at the 600 ms tick.
bool PulseWatch::ProbeLate(Clock::time_point now, bool quiet, Clock::duration answerLimit)
{
    if (ProbeOutstanding && ProbeAnswered)
        ProbeOutstanding = false;
    if (quiet && !ProbeOutstanding && now - ProbeSent >= ProbeInterval) {
        pa_operation* operation = pa_context_get_server_info(Server.Context(), OnProbeAnswer, this);
        if (operation) {
            ProbeOutstanding = true;
            ProbeAnswered = false;
            ProbeSent = now;
            pa_operation_unref(operation);
        }
    }
    return ProbeOutstanding && now - ProbeSent > answerLimit;
}

void PulseWatch::ReportProblem(const std::string& problem)
{
    if (problem == CurrentProblem)
        return;
    if (problem == Settings.NoAnswerText)
        Tell("velmo: the sound server does not answer");
    CurrentProblem = problem;
    emit ProblemChanged();
}

void PulseWatch::Tell(const std::string& line)
{
    // Queued: Start tells before anyone listens, and Watch under the mainloop lock.
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(line)] { emit Diagnostic(text); }, Qt::QueuedConnection);
}

void PulseWatch::Wake()
{
    // Only the first wake of a burst writes; the rest are covered by the Update already due.
    if (!WakePosted.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = ::write(WakeFd, &one, sizeof one);
    }
}

void PulseWatch::OnContextState(pa_context*, void* self)
{
    static_cast<PulseWatch*>(self)->Wake();
}

void PulseWatch::OnEvent(pa_context*, int type, std::uint32_t index, void* self)
{
    static_cast<PulseWatch*>(self)->Client.Event(type, index);
}

void PulseWatch::OnProbeAnswer(pa_context*, const pa_server_info*, void* self)
{
    auto* watch = static_cast<PulseWatch*>(self);
    watch->ProbeAnswered = true;
    watch->Wake();
}
