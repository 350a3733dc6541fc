#include "listen/PitchTakeover.h"

#include "listen/Measurement.h"

#include <cmath>

PitchTakeover PitchTakeover::From(double currentA, const Measurement& m, double step, double offsetHz)
{
    PitchTakeover t;
    const double key = m.target - offsetHz;  // Hz at currentA, proportional to it
    if (!m.valid || !(m.relation > 0.0) || !(key > 0.0) || !(currentA > 0.0) || !(step > 0.0))
        return t;
    const double heard = m.frequency / m.relation;  // the pipe with its octave or twelfth taken out
    if (!(heard - offsetHz > 0.0))
        return t;
    t.valid = true;
    t.exactA = currentA * (heard - offsetHz) / key;
    t.roundedA = std::round(t.exactA / step) * step;
    const double matchedThen = m.relation * (key * t.roundedA / currentA + offsetHz);
    t.remainingCents = 1200.0 * std::log2(m.frequency / matchedThen);
    t.remainingBeats = m.frequency - matchedThen;
    return t;
}
