#pragma once

#include <cstddef>

// A constant detuning of the reference tone, as celeste ranks are tuned: in
// Hertz the beat against the tuned pipe stays the same over the whole compass,
// in cents it grows with the pitch.
// Threading: a plain value; any thread, one thread at a time per object.
class CelesteOffset {
public:
    enum class Mode { Off, Hertz, Cents };

    Mode OffsetMode = Mode::Off;
    double Value = 0.0;  // beats per second (Hertz) or cents

    // Off: f itself; Hertz: f + Value, exactly as double addition gives it;
    // Cents: f * 2^(Value / 1200).
    double Apply(double f) const;

    // The offset for the tone text, independent of the locale: "+1.200 Hz",
    // "-3.0 cent"; "" when off or not a showable number. A value that rounds to
    // zero reads +0.
    // Writes at most cap - 1 characters and a terminating zero; returns the
    // length written.
    std::size_t Text(char* out, std::size_t cap) const;
};
