#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Pitch measurement of recorded loops, shared by the tests that record the
// private sound server.

// One channel of interleaved stereo as doubles.
std::vector<double> ChannelOf(const std::vector<std::int16_t>& stereo, int channel);

// Times (in frames) of the rising zero crossings, interpolated linearly.
std::vector<double> RisingCrossings(const std::vector<double>& x);

// Frequency of a recorded loop measured over whole loops, so that the loop's
// seam falls out: from a crossing to the crossing a number of loops later.
double MeasuredFrequency(const std::vector<double>& recorded, std::size_t periodsPerLoop);
