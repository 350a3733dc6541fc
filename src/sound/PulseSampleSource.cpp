/*
 * Passes the recorder's SamplesArrived signal on as the sample source's own.
 */
#include "sound/PulseSampleSource.h"

PulseSampleSource::PulseSampleSource(QObject* parent, unsigned rate) : SampleSource(parent), Recorder(nullptr, rate)
{
    connect(&Recorder, &PulseCapture::SamplesArrived, this, &SampleSource::SamplesArrived);
}
