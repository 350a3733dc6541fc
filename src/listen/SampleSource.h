#pragma once

#include <QObject>

#include <cstddef>
#include <string>

// Where the listener's samples come from: mono floats at a fixed rate, read
// without blocking; SamplesArrived says more are waiting.
// Threading: all members and the signal on the user-interface thread.
class SampleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual unsigned Rate() const = 0;
    // name: a source of the sound server, empty for its default.
    virtual void Start(const std::string& name) = 0;
    virtual void Stop() = 0;
    // Moves up to max of the oldest samples to dst; never blocks.
    virtual std::size_t Read(float* dst, std::size_t max) = 0;
    virtual void Discard() = 0;

signals:
    void SamplesArrived();
};
