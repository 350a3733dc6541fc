#pragma once

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The organ stops the tone can take: the name shown for each, one period of
// its waveform, and how far below half the sample rate its tone must stay to
// keep its highest partial playable. The index of a row is the stored "Wave".
// Threading: constant data, safe from any thread.
namespace Waveforms {

struct Row {
    // Also the tool-bar panel's name; shown translated in context "Waveforms".
    const char* Name;
    // Sample n of a period of 32768 samples, at phase x (radians).
    double (*Sample)(double x, std::uint32_t n);
    // Half the sample rate divided by this is the highest playable frequency.
    std::uint32_t LimitDivisor;
};

inline double Fluit(double x, std::uint32_t)
{
    return std::sin(x);
}
inline double Prestant(double x, std::uint32_t)
{
    return (std::sin(x) + 0.5 * std::sin(2.0 * x) + 0.25 * std::sin(3.0 * x) + 0.125 * std::sin(4.0 * x)) / 1.39532;
}
inline double Holpijp(double x, std::uint32_t)
{
    return (std::sin(x) + 0.25 * std::sin(3.0 * x) + 0.0626 * std::sin(5.0 * x)) / 0.840383;
}
inline double Regaal(double, std::uint32_t n)
{
    return 1.0 - 2.0 * (n / 32768.0);
}

inline constexpr Row Rows[] = {
    {QT_TRANSLATE_NOOP("Waveforms", "Fluit"), Fluit, 1},
    {QT_TRANSLATE_NOOP("Waveforms", "Prestant"), Prestant, 4},
    {QT_TRANSLATE_NOOP("Waveforms", "Holpijp"), Holpijp, 5},
    {QT_TRANSLATE_NOOP("Waveforms", "Regaal"), Regaal, 10},
};
inline constexpr std::size_t Count = sizeof Rows / sizeof Rows[0];

}
