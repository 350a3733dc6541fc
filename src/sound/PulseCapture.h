#pragma once

#include "sound/PulseConnection.h"
#include "sound/PulseWatch.h"
#include "sound/SampleRing.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_source_info;
struct pa_server_info;

// Records one source of the desktop's sound server (a microphone, or a sink's
// monitor) through libpulse as 32-bit float mono, into a ring that a consumer
// empties at its own pace, and lists the server's sources. Nothing here waits
// for the server: libpulse's callbacks only copy into the ring or into fixed
// tables and wake the user-interface thread through the watch (which neither
// allocates nor blocks); that thread reopens the stream when the server or
// the source comes back.
// Threading: construction, Start, Stop, RequestSources, Problem and the signals
// on the user-interface thread, which runs a Qt event loop; Read, Available and
// Discard on one consumer thread (that one or another); Rate and Dropped on any.
class PulseCapture : public QObject, private PulseWatch::Owner {
    Q_OBJECT
public:
    static constexpr unsigned DefaultRate = 48000;
    // 2.7 s at 48000 Hz: a consumer may stall that long before samples are dropped.
    static constexpr std::size_t RingCapacity = std::size_t(1) << 17;

    static constexpr const char* NoServerText =
        QT_TRANSLATE_NOOP("Messages", "Geen invoer: de geluidsserver is niet bereikbaar");
    static constexpr const char* NoAnswerText =
        QT_TRANSLATE_NOOP("Messages", "Geen invoer: de geluidsserver reageert niet");
    static constexpr const char* NoSourceText =
        QT_TRANSLATE_NOOP("Messages", "Geen invoer: de gekozen geluidsbron is er niet");

    struct Source {
        std::string Name;
        std::string Description;
        // A sink's monitor: what the computer plays, not what it hears.
        bool Monitor = false;
        // The server's default source; it comes first in a list.
        bool Default = false;
    };

    // Starts connecting and returns at once.
    explicit PulseCapture(QObject* parent = nullptr, unsigned rate = DefaultRate);
    ~PulseCapture() override;

    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Records source (a name from the list; empty for the server's default
    // source, followed when the default changes), replacing any other; returns
    // at once. A named source that goes away is waited for, not replaced.
    void Start(const std::string& source = {});
    void Stop();
    bool Capturing() const { return Wanted; }
    unsigned Rate() const { return SampleRate; }

    // Moves up to max of the oldest recorded samples to dst; never blocks.
    std::size_t Read(float* dst, std::size_t max) { return Ring.Read(dst, max); }
    std::size_t Available() const { return Ring.Available(); }
    void Discard() { Ring.Discard(); }
    // Samples lost because the consumer fell RingCapacity behind.
    std::uint64_t Dropped() const { return Ring.Dropped(); }

    // Empty while the server and the source are there; otherwise a short Dutch text.
    std::string Problem() const { return Watch.Problem(); }

    // Asks for the list of sources; SourcesListed delivers it, and again after
    // every change of the server's sources or its default source.
    void RequestSources();
    const std::vector<Source>& Sources() const { return CurrentSources; }

signals:
    // New samples are in the ring; one signal may stand for many pieces.
    void SamplesArrived();
    void ProblemChanged();
    void SourcesListed(const std::vector<PulseCapture::Source>& sources);
    // A line for the program's error output ("velmo: ..."), once per event; the
    // program decides where it goes.
    void Diagnostic(const QString& line);

private:
    using Clock = PulseWatch::Clock;

    static constexpr std::size_t MaxSources = 64;
    static constexpr std::size_t MaxText = 512;
    struct RawSource {
        char Name[MaxText];
        char Description[MaxText];
        bool Monitor;
    };

    // PulseWatch::Owner, on the user-interface thread; see there.
    void Disconnecting() override;
    std::string Serve(Clock::time_point now, bool back) override;
    void Woken() override;
    // On the mainloop thread: the server's sources or its default changed.
    void Event(int type, std::uint32_t index) override;

    // These run on the user-interface thread with the mainloop lock held.
    void OpenStream(Clock::time_point now);
    // Asks for the sources when a list is wanted and none is on its way or waiting to be copied.
    void ListSources();
    std::vector<Source> CopySources() const;

    // Callbacks on the mainloop thread: they copy and signal.
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);

    const unsigned SampleRate;
    SampleRing Ring{RingCapacity};

    PulseConnection Server;
    PulseConnection::Stream Stream;
    PulseWatch Watch;
    std::atomic<bool> DataPosted{false};
    // When the stream last delivered, in Clock ticks; written by the read callback.
    std::atomic<Clock::rep> LastRead{0};

    // What the program asked for; the stream, once open, records OpenSource.
    bool Wanted = false;
    std::string WantedSource;
    std::string OpenSource;
    bool SourceMissing = false;

    Clock::time_point LastStreamOpen;

    // The source list as the callbacks copy it, under the mainloop lock.
    bool ListRequested = false;
    bool ListWanted = false;
    bool ListOutstanding = false;
    bool ListArrived = false;
    std::unique_ptr<RawSource[]> RawSources;
    std::size_t RawCount = 0;
    char DefaultSource[MaxText] = {};

    std::vector<Source> CurrentSources;
};
