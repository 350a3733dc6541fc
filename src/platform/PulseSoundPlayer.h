#pragma once

#include "platform/SoundPlayer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_sink_input_info;
struct pa_mainloop_api;
struct pa_time_event;
struct timeval;

// Loops WAV images on the desktop's sound server (PulseAudio or PipeWire)
// through libpulse, as a stream named "Velmo" whose volume is the program's.
// Threading: public members on the user-interface thread only. libpulse's own
// mainloop thread runs the callbacks and feeds the samples; every field both
// threads touch is handed over under the mainloop lock, except the spare loop
// buffer, which only the user-interface thread writes and the feeder never reads.
class PulseSoundPlayer : public SoundPlayer {
public:
    // Room for the longest loop the renderer makes: 100,000 frames of 16-bit stereo.
    static constexpr std::size_t LoopCapacity = std::size_t(100000) * 4;

    // Connects at once (waiting at most a second), so that the volume read at
    // start-up is the one the server remembers for this program.
    PulseSoundPlayer();
    ~PulseSoundPlayer() override;

    PulseSoundPlayer(const PulseSoundPlayer&) = delete;
    PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

    bool PlayLoop(const unsigned char* image, std::size_t size) override;
    void Stop() override;
    std::uint32_t Volume() override;
    void SetVolume(std::uint32_t leftAndRight) override;
    std::string Problem() const override;

    // The mapping between a 16-bit channel word and the server's volume scale.
    static std::uint32_t WordToVolume(std::uint32_t word);
    static std::uint32_t VolumeToWord(std::uint32_t volume);

private:
    struct LoopFormat {
        std::uint32_t Rate = 0;
        std::uint16_t Channels = 0;
        std::uint16_t Bits = 0;
        bool operator==(const LoopFormat&) const = default;
    };

    struct MainloopDeleter {
        void operator()(pa_threaded_mainloop* mainloop) const;
    };
    // Both must run under the mainloop lock; they detach the callbacks first.
    struct ContextDeleter {
        void operator()(pa_context* context) const;
    };
    struct StreamDeleter {
        void operator()(pa_stream* stream) const;
    };

    static bool ParseImage(const unsigned char* image, std::size_t size, LoopFormat& format, const unsigned char*& data,
                           std::size_t& dataBytes);

    // These run with the mainloop lock held.
    bool EnsureContext();
    bool ContextReady() const;
    bool StreamReady() const;
    bool OpenStream(const LoopFormat& format, bool corked);
    bool QueryVolume();
    void NoteServerLost();
    bool WaitFor(const std::function<bool()>& done, unsigned milliseconds);

    // Callbacks on the mainloop thread: they copy and signal.
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void OnSinkInputInfo(pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    static void OnTimeout(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);

    void Feed(pa_stream* stream, std::size_t bytes);

    std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> Mainloop;
    std::unique_ptr<pa_context, ContextDeleter> Context;
    std::unique_ptr<pa_stream, StreamDeleter> Stream;

    // Two loop buffers: the feeder reads Loops[Playing]; the other is free for the next tone.
    std::unique_ptr<unsigned char[]> Loops[2];
    int Playing = 0;
    std::size_t LoopBytes = 0;
    std::size_t Position = 0;
    std::size_t FrameBytes = 4;
    unsigned char SilenceByte = 0;
    bool Sounding = false;

    LoopFormat StreamFormat;
    bool Corked = true;

    // The volume as the two channel words; known once read from or given to the server.
    std::uint32_t LastVolume = 0xFFFFFFFFu;
    bool VolumeKnown = false;
    std::uint32_t QueriedLevels[2] = {};
    unsigned QueriedChannels = 0;
    bool VolumeArrived = false;
    bool QueryFinished = false;

    bool TimedOut = false;
    bool ServerLostReported = false;
};
