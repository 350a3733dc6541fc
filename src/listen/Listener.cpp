/*
 * Moves samples from the source through the meter in blocks of 10 ms and emits the results at a
 * limited rate. Arriving samples run Pump, which feeds the meter and then publishes or arms a
 * timer. SetTarget, Start and Stop publish at once, whatever the rate.
 */
#include "listen/Listener.h"

#include "listen/SampleSource.h"

#include <cmath>

Listener::Listener(SampleSource& source, QObject* parent)
    : QObject(parent),
      Source(source),
      Meter(std::make_unique<PitchMeter>(double(source.Rate()))),
      BlockSize(std::size_t(std::lround(source.Rate() * 0.01))),
      SliceBlocks(std::size_t(std::lround(MaxSliceSeconds / 0.01)))
{
    qRegisterMetaType<Measurement>();
    // Allocated here because Block is declared before BlockSize, which would still be unset in the
    // initialiser list.
    Block = std::make_unique<float[]>(BlockSize);
    PublishLater.setSingleShot(true);
    PumpLater.setSingleShot(true);
    connect(&PublishLater, &QTimer::timeout, this, &Listener::Publish);
    connect(&PumpLater, &QTimer::timeout, this, &Listener::Pump);
    connect(&Source, &SampleSource::SamplesArrived, this, &Listener::Pump);
    SincePublish.start();
}

Listener::~Listener() = default;

void Listener::SetTarget(double hz)
{
    Meter->SetTarget(hz);
    Publish();
}

void Listener::Start(const std::string& sourceName)
{
    Name = sourceName;
    Running = true;
    Source.Start(sourceName);
    Source.Discard();
    // Setting the same target again restarts the measurement, so nothing heard earlier counts.
    Meter->SetTarget(Meter->Target());
    Publish();
}

void Listener::Stop()
{
    Running = false;
    Source.Stop();
    Source.Discard();
    PumpLater.stop();
    Meter->SetTarget(Meter->Target());
    Publish();
}

PitchTakeover Listener::TakeOver(double currentA, double step, double offsetHz) const
{
    return PitchTakeover::From(currentA, Published, step, offsetHz);
}

void Listener::Pump()
{
    if (!Running)
        return;
    // A thread that fell behind catches up in slices, letting other events in between.
    for (std::size_t i = 0; i < SliceBlocks; ++i) {
        const std::size_t got = Source.Read(Block.get(), BlockSize);
        if (got == 0)
            break;
        Meter->Feed(Block.get(), got);
        Unpublished = true;
        // The tenth block was still filled, so more may be waiting: a zero timer resumes after
        // pending events.
        if (i + 1 == SliceBlocks)
            PumpLater.start(0);
    }
    if (!Unpublished)
        return;
    const qint64 waited = SincePublish.elapsed();
    // With 12 ms gone since the last publication the timer is set for 18 ms; samples arriving
    // meanwhile do not postpone it.
    if (waited >= PublishMs)
        Publish();
    else if (!PublishLater.isActive())
        PublishLater.start(int(PublishMs - waited));
}

void Listener::Publish()
{
    PublishLater.stop();
    Published = Meter->Current();
    Unpublished = false;
    SincePublish.restart();
    emit MeasurementChanged(Published);
}
