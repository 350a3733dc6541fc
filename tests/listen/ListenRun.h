#pragma once

#include "listen/Measurement.h"

#include <vector>

class PitchMeter;

// Feeds samples to the meter in 10 ms blocks, as the capture would, and keeps
// the measurement after every block.
struct ListenRun {
    std::vector<Measurement> readings;
    double blockSeconds = 0.01;

    ListenRun(PitchMeter& meter, const std::vector<float>& samples);
    // The reading after `seconds` of input.
    const Measurement& At(double seconds) const;
};
