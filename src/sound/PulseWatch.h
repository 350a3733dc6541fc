#pragma once

#include "sound/PulseConnection.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct pa_context;
struct pa_server_info;

// Keeps an owner's connection to the sound server alive: notices a server that
// went away or stopped answering, says so once, reconnects, and turns all that
// into the owner's problem text. The owner keeps its stream going over the
// connection and supplies what differs through Owner.
// Threading: all members and signals on the user-interface thread, which runs a
// Qt event loop, except Wake, which libpulse's callbacks call: it neither
// allocates nor blocks.
class PulseWatch : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // A stream or connection that failed is tried again after this long.
    static constexpr auto RetryInterval = std::chrono::milliseconds(300);

    // What the owner does over the connection.
    class Owner {
    public:
        // The context is about to go, for a new one or for good: free the
        // stream and forget what was asked of the server. Mainloop lock held.
        virtual void Disconnecting() = 0;
        // The context is ready: keep the stream going. back: the server was
        // lost until now. Returns the owner's problem text, empty while all is
        // well. Mainloop lock held.
        virtual std::string Serve(Clock::time_point now, bool back) = 0;
        // After every wake-up and watchdog tick, the lock released: hand on
        // what the callbacks copied.
        virtual void Woken() = 0;
        // An event the owner subscribed to, on the mainloop thread: copy and Wake.
        virtual void Event(int type, std::uint32_t index) = 0;

    protected:
        ~Owner() = default;
    };

    struct Setup {
        const char* NoServerText;
        const char* NoAnswerText;
        // The start of the diagnostic line when the server is lost ("velmo: ...: ").
        const char* LostLine;
        // The role the server files the connection under; null for none.
        const char* MediaRole;
        // The events Owner::Event hears of, a pa_subscription_mask_t.
        int Events;
    };

    PulseWatch(PulseConnection& server, Owner& owner, const Setup& setup);
    ~PulseWatch() override;
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

    // Starts connecting and watching, and returns at once; call it once the
    // owner is ready for its hooks.
    void Start();
    // For the owner's destructor: no hook runs afterwards.
    void Close();
    // The mainloop runs and the user-interface thread can be woken.
    bool Working() const { return Server.Running() && WakeFd >= 0; }
    // Acts on what the callbacks copied and on the clock; the watchdog and Wake call it.
    void Update();
    // Makes the user-interface thread call Update soon; from any thread.
    void Wake();
    std::string Problem() const { return CurrentProblem; }

    // For Serve: asks the server for an answer every so often while quiet (the
    // owner has not heard from it lately); true when one asked was not
    // answered within answerLimit.
    bool ProbeLate(Clock::time_point now, bool quiet, Clock::duration answerLimit);

signals:
    void ProblemChanged();
    // A line for the program's error output, once per event.
    void Diagnostic(const QString& line);

private:
    // These run with the mainloop lock held.
    void Connect(Clock::time_point now);
    std::string Watch(Clock::time_point now);

    void ReportProblem(const std::string& problem);
    // Sends line as Diagnostic from the event loop.
    void Tell(const std::string& line);

    // Callbacks on the mainloop thread: they copy and signal.
    static void OnContextState(pa_context* context, void* self);
    static void OnEvent(pa_context* context, int type, std::uint32_t index, void* self);
    static void OnProbeAnswer(pa_context* context, const pa_server_info* info, void* self);

    PulseConnection& Server;
    Owner& Client;
    const Setup Settings;

    int WakeFd = -1;
    std::unique_ptr<QSocketNotifier> WakeNotifier;
    QTimer Watchdog;
    std::atomic<bool> WakePosted{false};

    Clock::time_point ConnectStarted;
    bool Subscribed = false;
    bool Lost = false;

    // A request the server must answer, to tell a frozen server from a quiet one.
    bool ProbeOutstanding = false;
    bool ProbeAnswered = false;
    Clock::time_point ProbeSent;

    std::string CurrentProblem;
};
