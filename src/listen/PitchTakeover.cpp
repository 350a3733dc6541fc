#include "listen/PitchTakeover.h"

#include "listen/Measurement.h"

#include <cmath>

PitchTakeover PitchTakeover::From(double currentA, const Measurement& m, double step)
{
    PitchTakeover t;
    const double matched = m.relation * m.target;  // Hz at currentA
    if (!m.valid || !(matched > 0.0) || !(currentA > 0.0) || !(step > 0.0))
        return t;
    t.valid = true;
    t.exactA = currentA * m.frequency / matched;
    t.roundedA = std::round(t.exactA / step) * step;
    const double matchedThen = matched * t.roundedA / currentA;
    t.remainingCents = 1200.0 * std::log2(m.frequency / matchedThen);
    t.remainingBeats = m.frequency - matchedThen;
    return t;
}
