#include "beats/TuningOctave.h"

#include "beats/BeatTable.h"
#include "keyboard/Keyboard.h"
#include "pitch/PitchModel.h"

#include <algorithm>

std::int32_t TuningOctave::Lowest(std::int32_t soundingKey, std::int32_t compass) const
{
    const std::int32_t highest = compass - 1 - BeatTable::OctaveSpan;
    std::int32_t lowest = std::clamp<std::int32_t>(Chosen, 0, std::max<std::int32_t>(highest, 0));
    if (!FollowsKey || soundingKey < 0 || soundingKey >= compass)
        return lowest;
    const std::int32_t span = BeatTable::OctaveSpan;
    // Floor division, so keys below the chosen octave count down too.
    const std::int32_t below = soundingKey - lowest;
    lowest += span * (below >= 0 ? below / span : -((-below + span - 1) / span));
    while (lowest > highest && lowest - span >= 0)
        lowest -= span;
    while (lowest < 0)
        lowest += span;
    return lowest;
}

bool TuningOctave::Beats(const Keyboard& kb, std::int32_t soundingKey, BeatTable& table) const
{
    return table.Compute(kb, Lowest(soundingKey, kb.Compass));
}

bool TuningOctave::Beats(const PitchModel& pitch, const Keyboard& kb, const double ratios[12], BeatTable& table) const
{
    double freqs[Keyboard::MaxKeys];
    pitch.KeyFrequencies(ratios, freqs);
    const std::int32_t compass = std::clamp<std::int32_t>(pitch.Compass, 0, Keyboard::MaxKeys);
    return table.Compute(freqs, kb.Names, compass, Lowest(pitch.KeyOn, compass));
}
