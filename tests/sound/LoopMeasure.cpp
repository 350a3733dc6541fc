#include "LoopMeasure.h"

#include "MonitorRecorder.h"

std::vector<double> ChannelOf(const std::vector<std::int16_t>& stereo, int channel)
{
    std::vector<double> out(stereo.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + std::size_t(channel)];
    return out;
}

std::vector<double> RisingCrossings(const std::vector<double>& x)
{
    std::vector<double> times;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            times.push_back(double(i - 1) + -x[i - 1] / (x[i] - x[i - 1]));
    return times;
}

double MeasuredFrequency(const std::vector<double>& recorded, std::size_t periodsPerLoop)
{
    const std::vector<double> crossings = RisingCrossings(recorded);
    if (periodsPerLoop == 0 || crossings.size() <= periodsPerLoop)
        return 0;
    const std::size_t loops = (crossings.size() - 1) / periodsPerLoop;
    const std::size_t periods = loops * periodsPerLoop;
    return double(periods) * MonitorRecorder::Rate / (crossings[periods] - crossings[0]);
}
