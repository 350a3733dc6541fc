#pragma once

#include "listen/SampleSource.h"
#include "sound/PulseCapture.h"

// The sound server's recording as a sample source; Capture() gives the list
// of sources and the problem text for the input menu.
// Threading: the user-interface thread, as PulseCapture.
class PulseSampleSource : public SampleSource {
    Q_OBJECT
public:
    explicit PulseSampleSource(QObject* parent = nullptr, unsigned rate = PulseCapture::DefaultRate);

    unsigned Rate() const override { return Recorder.Rate(); }
    void Start(const std::string& name) override { Recorder.Start(name); }
    void Stop() override { Recorder.Stop(); }
    std::size_t Read(float* dst, std::size_t max) override { return Recorder.Read(dst, max); }
    void Discard() override { Recorder.Discard(); }

    PulseCapture& Capture() { return Recorder; }

private:
    PulseCapture Recorder;
};
