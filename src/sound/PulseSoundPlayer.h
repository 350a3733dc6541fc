#pragma once

#include "sound/PulseConnection.h"
#include "sound/PulseWatch.h"
#include "sound/SoundPlayer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct pa_context;
struct pa_stream;
struct pa_sink_input_info;

// Loops WAV images on the desktop's sound server (PulseAudio or PipeWire)
// through libpulse, as a stream named "Velmo" whose volume is the program's.
// Nothing here waits for the server: requests are posted to libpulse's
// mainloop thread, whose callbacks only copy what arrived and wake the
// user-interface thread; that thread also reopens the stream when the watch
// has reconnected, so the tone plays on.
// Threading: public members and signals on the user-interface thread, which
// must run a Qt event loop. libpulse's mainloop thread runs the callbacks and
// feeds the samples; every field both threads touch is handed over under the
// mainloop lock, except the spare loop buffer, which only the user-interface
// thread writes and the feeder never reads.
class PulseSoundPlayer : public SoundPlayer, private PulseWatch::Owner {
    Q_OBJECT
public:
    // Room for the longest loop the renderer makes: 100,000 frames of 16-bit stereo.
    static constexpr std::size_t LoopCapacity = std::size_t(100000) * 4;

    static constexpr const char* NoServerText =
        QT_TRANSLATE_NOOP("Messages", "Geen geluid: de geluidsserver is niet bereikbaar");
    static constexpr const char* NoAnswerText =
        QT_TRANSLATE_NOOP("Messages", "Geen geluid: de geluidsserver reageert niet");

    // Starts connecting and returns at once. Until the server has told the
    // volume it remembers for the program, Volume() is full; VolumeChanged follows.
    explicit PulseSoundPlayer(QObject* parent = nullptr);
    ~PulseSoundPlayer() override;

    PulseSoundPlayer(const PulseSoundPlayer&) = delete;
    PulseSoundPlayer& operator=(const PulseSoundPlayer&) = delete;

    bool PlayLoop(const unsigned char* image, std::size_t size) override;
    void Stop() override;
    std::uint32_t Volume() override;
    void SetVolume(std::uint32_t leftAndRight) override;
    std::string Problem() const override;

    // A 16-bit channel word is an amplitude factor (0xFFFF is 1); the server's scale is cubic.
    static std::uint32_t WordToVolume(std::uint32_t word);
    static std::uint32_t VolumeToWord(std::uint32_t volume);

private:
    using Clock = PulseWatch::Clock;

    struct LoopFormat {
        std::uint32_t Rate = 0;
        std::uint16_t Channels = 0;
        std::uint16_t Bits = 0;
        bool operator==(const LoopFormat&) const = default;
    };

    static bool ParseImage(const unsigned char* image, std::size_t size, LoopFormat& format, const unsigned char*& data,
                           std::size_t& dataBytes);

    // PulseWatch::Owner, on the user-interface thread; see there.
    void Disconnecting() override;
    std::string Serve(Clock::time_point now, bool back) override;
    void Woken() override;
    // On the mainloop thread: the program's stream changed on the server.
    void Event(int type, std::uint32_t index) override;

    // These run on the user-interface thread with the mainloop lock held.
    void OpenStream(Clock::time_point now);
    bool StreamReady() const;
    void SendVolume();
    void WriteAhead();
    // Takes an answer about the stream's volume; true when the volume changed.
    bool TakeVolumeInfo();

    // Callbacks on the mainloop thread: they copy and signal.
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void OnSinkInputInfo(pa_context* context, const pa_sink_input_info* info, int eol, void* self);

    // firstSeek is the pa_seek_mode_t of the first piece written; the rest follow it.
    void Feed(pa_stream* stream, std::size_t bytes, int firstSeek);

    PulseConnection Server;
    PulseConnection::Stream Stream;
    PulseWatch Watch;

    // Two loop buffers: the feeder reads Loops[Playing]; the other is free for the next tone.
    std::unique_ptr<unsigned char[]> Loops[2];
    int Playing = 0;
    std::size_t LoopBytes = 0;
    std::size_t Position = 0;
    std::size_t FrameBytes = 4;
    unsigned char SilenceByte = 0;
    bool Sounding = false;
    // When the server last asked for samples, or when it was last given time to.
    Clock::time_point LastFeed;

    // The format of the tone (or of the first stream); the stream, once open, has it.
    LoopFormat Format{44100, 2, 16};
    LoopFormat StreamFormat;
    bool Corked = true;
    std::uint32_t StreamIndex = 0xFFFFFFFFu;
    bool StreamIndexKnown = false;

    Clock::time_point LastStreamOpen;

    // The volume as the two channel words: the one the program keeps. SetCount
    // counts the program's own changes, so an answer about an older one is dropped.
    std::uint32_t LastVolume = 0xFFFFFFFFu;
    bool VolumeKnown = false;
    bool VolumeUnsent = false;
    unsigned SetCount = 0;
    bool VolumeEvent = false;
    bool QueryOutstanding = false;
    unsigned QuerySetCount = 0;
    bool InfoArrived = false;
    std::uint32_t InfoLevels[2] = {};
    unsigned InfoChannels = 0;
};
