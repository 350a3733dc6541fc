#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_proplist;
struct pa_operation;

// One connection of the program to the desktop's sound server: libpulse's
// threaded mainloop and a context that names the program, connected without
// starting a server. Connecting returns at once; the owner learns the
// context's state from its own callbacks and asks State() on its own thread
// (PulseWatch does both for the player and the capture).
// Threading: all members on the owner's thread (the user-interface thread),
// Connect, Disconnect and the context calls with the Lock held; the callbacks
// given to Connect run on the mainloop thread.
class PulseConnection {
public:
    // Frees a stream: detaches its callbacks first. Only with the Lock held.
    struct StreamDeleter {
        void operator()(pa_stream* stream) const;
    };
    using Stream = std::unique_ptr<pa_stream, StreamDeleter>;

    // Holds the mainloop lock of a running connection while it lives.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* Mainloop;
    };

    using StateCallback = void (*)(pa_context* context, void* owner);
    using SubscribeCallback = void (*)(pa_context* context, int type, std::uint32_t index, void* owner);

    // Starts the mainloop thread; Running() tells whether that worked.
    PulseConnection();
    // Closes the context under the lock, then stops the mainloop thread.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool Running() const { return Mainloop != nullptr; }

    // Drops any earlier context and starts connecting a new one whose state
    // changes and subscribed events go to the callbacks, with owner.
    // mediaRole, when given, is the role the server files the program under.
    void Connect(StateCallback onState, SubscribeCallback onEvent, void* owner, const char* mediaRole = nullptr);
    // Closes the context; no callback runs for it afterwards.
    void Disconnect();
    pa_context* Context() const { return Ctx.get(); }
    // The context's state: failed when there is none.
    int State() const;
    bool Ready() const;
    // Why the connection was lost, in libpulse's words.
    std::string LostReason() const;

    // The program's name, id and icon for a new context or stream (caller frees it).
    static pa_proplist* ProgramProperties(const char* mediaRole);
    static constexpr const char* ProgramName = "Velmo";
    // Releases an operation whose end nobody waits for.
    static void Forget(pa_operation* operation);

private:
    struct MainloopDeleter {
        void operator()(pa_threaded_mainloop* mainloop) const;
    };
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };

    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> Mainloop;
    std::unique_ptr<pa_context, ContextDeleter> Ctx;
    // Where the context's events go; read by the mainloop thread under the lock.
    SubscribeCallback OnEvent = nullptr;
    void* Owner = nullptr;
};
