#include "ListenRun.h"

#include "listen/PitchMeter.h"

#include <algorithm>
#include <cmath>

ListenRun::ListenRun(PitchMeter& meter, const std::vector<float>& samples)
{
    const auto block = std::size_t(std::lround(blockSeconds * meter.SampleRate()));
    for (std::size_t at = 0; at + block <= samples.size(); at += block) {
        meter.Feed(samples.data() + at, block);
        readings.push_back(meter.Current());
    }
}

const Measurement& ListenRun::At(double seconds) const
{
    const auto i = std::size_t(std::lround(seconds / blockSeconds));
    return readings.at(std::clamp<std::size_t>(i, 1, readings.size()) - 1);
}
