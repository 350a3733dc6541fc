#pragma once

#include "tuning/Notes.h"

#include <cstdint>

class Keyboard;

// The beat rates a tuner counts while laying a temperament: for every fifth,
// fourth, major third, minor third and major sixth whose two keys both lie in
// the tuning octave (lowest key up to the key an octave above it, inclusive),
// the beats per second between the nearest coinciding partials of the key
// frequencies in force, signed + wide and - narrow, and the cents from pure.
// Threading: a plain value; any thread, one thread at a time per object.
class BeatTable {
public:
    enum class Kind { Fifth, Fourth, MajorThird, MinorThird, MajorSixth };
    static constexpr int KindCount = 5;

    struct Row {
        std::int32_t Lower;  // key index of the lower note
        std::int32_t Upper;  // key index of the upper note
        Kind Interval;
        int P;  // pure ratio P/Q, upper over lower
        int Q;
        double Beats;  // Q * f(Upper) - P * f(Lower): + wide, - narrow
        double Cents;  // deviation from P/Q
        char Name[16];  // the keys' names joined by '-', e.g. "c'-g'"
    };

    static constexpr std::int32_t OctaveSpan = Notes::PerOctave;
    static constexpr std::int32_t DefaultLowestKey = 17;  // f, so the octave f..f'
    // 6 fifths + 8 fourths + 9 major thirds + 10 minor thirds + 4 major sixths.
    static constexpr int RowCount = 37;

    // Fills the table for the octave lowestKey..lowestKey+12 of a key table
    // of count keys (freqs[k] in Hz, names[k] as Keyboard::set_Names gives
    // them; names may be null). Returns false and leaves the table empty when
    // the octave does not lie within the keys or one of its frequencies is not
    // positive and finite.
    bool Compute(const double* freqs, const char* const* names, std::int32_t count,
                 std::int32_t lowestKey = DefaultLowestKey);
    // The same from the key table of the manual: its Compass keys.
    bool Compute(const Keyboard& kb, std::int32_t lowestKey = DefaultLowestKey);

    int Count() const { return Rows; }
    const Row& At(int i) const { return Table[i]; }
    // The lowest key of the octave last computed, or Keyboard::NoKey when empty.
    std::int32_t LowestKey() const { return Lowest; }
    // Its two keys' names joined by '-', e.g. "f-f'"; empty without names.
    const char* OctaveName() const { return Octave; }

    static int Semitones(Kind kind);
    static void PureRatio(Kind kind, int& p, int& q);
    // q * upper - p * lower for the pure ratio p/q of the interval lower -> upper.
    static double Beats(double lower, double upper, int p, int q);
    // 1200 * log2((q * upper) / (p * lower)), from the same products as Beats,
    // so its sign never contradicts the beat's.
    static double Cents(double lower, double upper, int p, int q);

private:
    Row Table[RowCount]{};
    int Rows = 0;
    std::int32_t Lowest = -100;
    char Octave[16]{};
};
