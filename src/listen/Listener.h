#pragma once

#include "listen/Measurement.h"
#include "listen/PitchMeter.h"
#include "listen/PitchTakeover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <string>

class SampleSource;

// Listens to a sample source with a pitch meter and publishes what it hears.
// The meter runs on the user-interface thread: it costs one or two percent of
// a core, in slices of at most MaxSliceSeconds of input per event, so the
// thread never waits and no measurement has to cross threads.
// Threading: the user-interface thread only.
class Listener : public QObject {
    Q_OBJECT
public:
    // At most one MeasurementChanged per this many milliseconds.
    static constexpr int PublishMs = 30;
    static constexpr double MaxSliceSeconds = 0.1;

    // source must outlive the listener.
    explicit Listener(SampleSource& source, QObject* parent = nullptr);
    ~Listener() override;

    // The frequency the pipe is held against, in Hz; 0 for none. Restarts the measurement.
    void SetTarget(double hz);
    double Target() const { return Meter->Target(); }

    // Records from the named source (empty for the default), or stops.
    void Start(const std::string& sourceName = {});
    void Stop();
    bool Listening() const { return Running; }
    const std::string& SourceName() const { return Name; }

    const Measurement& Latest() const { return Published; }
    // "Neem toonhoogte over" for the latest measurement; currentA is the a' in force,
    // offsetHz a celeste's detuning of the target in Hertz.
    PitchTakeover TakeOver(double currentA, double step = 0.1, double offsetHz = 0.0) const;

public slots:
    // Feeds what the source holds to the meter; runs on SamplesArrived.
    void Pump();

signals:
    void MeasurementChanged(const Measurement& m);

private:
    void Publish();

    SampleSource& Source;
    std::unique_ptr<PitchMeter> Meter;
    std::unique_ptr<float[]> Block;
    std::size_t BlockSize;
    std::size_t SliceBlocks;
    bool Running = false;
    std::string Name;
    Measurement Published;
    bool Unpublished = false;
    QElapsedTimer SincePublish;
    QTimer PublishLater;
    QTimer PumpLater;
};

Q_DECLARE_METATYPE(Measurement)
