#pragma once

#include <cstdint>

class BeatTable;
class Keyboard;
class PitchModel;

// Which octave of the manual the beat table covers: a chosen octave (f-f' by
// default), or, following the sounding key, the octave of the same starting
// note that holds it.
// Threading: a plain value; any thread, one thread at a time per object.
class TuningOctave {
public:
    static constexpr std::int32_t DefaultLowest = 17;  // f

    std::int32_t Chosen = DefaultLowest;
    bool FollowsKey = false;

    // The lowest key of the octave in force for a manual of compass keys with
    // soundingKey sounding (Keyboard::NoKey when silent): the chosen octave, or
    // the octave of its starting note that holds the sounding key, moved by
    // whole octaves into the manual where that one does not fit.
    std::int32_t Lowest(std::int32_t soundingKey, std::int32_t compass) const;

    // The beat table of the octave in force from the key frequencies of kb.
    bool Beats(const Keyboard& kb, std::int32_t soundingKey, BeatTable& table) const;
    // The same for a temperament of these ratios (C first) at the pitch in
    // force, reference pitch, footage and climate included, with the key of
    // pitch sounding; kb gives the names.
    bool Beats(const PitchModel& pitch, const Keyboard& kb, const double ratios[12], BeatTable& table) const;
};
