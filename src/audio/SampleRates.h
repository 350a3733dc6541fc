#pragma once

#include <cstddef>
#include <cstdint>

// The sample rates the tone can be made at, in the order the "Samplerate"
// panel cycles through them; the first is the stored setting's default.
// Threading: constant data, safe from any thread.
namespace SampleRates {

inline constexpr std::uint32_t Rows[] = {44100, 48000, 96000, 22050};
inline constexpr std::size_t Count = sizeof Rows / sizeof Rows[0];

inline constexpr bool Contains(std::uint32_t rate)
{
    for (const std::uint32_t row : Rows)
        if (row == rate)
            return true;
    return false;
}

// The rate after rate in the cycle; a rate not in the list stays.
inline constexpr std::uint32_t After(std::uint32_t rate)
{
    for (std::size_t i = 0; i < Count; ++i)
        if (Rows[i] == rate)
            return Rows[(i + 1) % Count];
    return rate;
}

}
