#pragma once

#include "ListenRun.h"
#include "PipeSynth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The pipes the listening benchmarks measure: keys at 8' (rank factor 2), 16' (1) and
// 2' (8), offsets in cents, and the three kinds of pipe.
struct ListenKey {
    int key;
    double rankFactor;
};

inline constexpr ListenKey ListenKeys[] = {{0, 2},  {7, 2},  {12, 2}, {19, 2}, {24, 2}, {31, 2},
                                           {33, 2}, {38, 2}, {43, 2}, {48, 2}, {55, 2}, {0, 1},
                                           {17, 1}, {33, 1}, {0, 8},  {21, 8}, {40, 8}};
inline constexpr double ListenOffsets[] = {-30.0, -17.3, -6.1, -0.7, 2.9, 9.4, 21.1, 30.0};
inline constexpr PipeKind ListenKinds[] = {PipeKind::Principal, PipeKind::StoppedFlute, PipeKind::Reed};
inline constexpr const char* ListenKindNames[] = {"open flue", "stopped flute", "reed"};
// The rows of the tables: the keys below 200 Hz, where the room leaves the most, those
// from 200 Hz, and all keys, over which the goals are set.
struct KeyGroup {
    const char* name;
    double from, below;  // Hz

    constexpr bool Holds(double hz) const { return hz >= from && hz < below; }
};
inline constexpr KeyGroup LowKeys{"below 200 Hz", 0.0, 200.0};
inline constexpr KeyGroup HighKeys{"200 Hz and up", 200.0, INFINITY};
inline constexpr KeyGroup AllKeys{"all keys", 0.0, INFINITY};

// The tuner moves the pipe at offset index o (`cents` off) by a few cents while it sounds;
// towards the key where moving away would leave the reach of all twelve harmonics' channels
// (about 34 cents either way; further off the upper harmonics fade).
inline double ListenStep(std::size_t o, double cents)
{
    const double step = (o % 2 ? 1.0 : -1.0) * (3.0 + double(o) * 2.0);
    return std::fabs(cents + step) > 34.0 ? -step : step;
}

// How far a reading is from the pipe's `cents`; infinite when there is none.
inline double CentsError(const Measurement& m, double cents)
{
    return m.valid ? std::fabs(m.cents - cents) : INFINITY;
}

// Seconds from `changeAt` until the readings are within 25 % of the step (or 0.3 cent) of
// `after` cents and stay there; infinite if the last one is not.
inline double FollowTime(const ListenRun& run, double changeAt, double after, double step)
{
    double follow = INFINITY;
    for (std::size_t i = run.readings.size(); i-- > 0;) {
        const Measurement& m = run.readings[i];
        if (!m.valid || std::fabs(m.cents - after) > std::max(0.3, 0.25 * std::fabs(step)))
            break;
        follow = double(i + 1) * run.blockSeconds - changeAt;
    }
    return follow;
}

// The p-th quantile (0..1) by the nearest rank; NAN for none.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(std::lround(p * double(v.size() - 1))))];
}
