/*
 * Holds a fixed table of twelve-note temperaments and converts an entry to numbers: how far each
 * fifth lies from pure, in cents, or the ratio of each note to C. An entry is defined either by
 * its fifths or by its notes, and ByNotes() tells which. FifthCents and NoteRatios each read their
 * own form straight from the entry and call the other for the opposite form. Both test the same
 * flag with opposite outcomes, so that mutual call ends after one step.
 */
#include "TemperamentTable.h"

#include <cmath>
#include <cstring>

namespace {

using Comma = TemperamentTable::Comma;
using Tempering = TemperamentTable::Tempering;

// The sign sits in the numerator: PC(-1, 4) narrows a fifth by a quarter of 23.460 cents, so by
// about 5.865.
constexpr Tempering PC(int numerator, int denominator)
{
    return {numerator, denominator, Comma::Pythagorean};
}

constexpr Tempering SC(int numerator, int denominator)
{
    return {numerator, denominator, Comma::Syntonic};
}

// Counts whole schismas of about 1.954 cents each, hence the fixed denominator of 1.
constexpr Tempering Schisma(int count)
{
    return {count, 1, Comma::Schisma};
}

// The zero numerator makes the named comma irrelevant and yields exactly 0.0 cents, which
// NoteRatios relies on to skip its tempering step.
constexpr Tempering Pure{0, 1, Comma::Pythagorean};
// FifthCents looks only at the Rest tag; the 1/1 is never used as an amount.
constexpr Tempering Rest{1, 1, Comma::Rest};

// Negative: the fifth is narrowed by that part of the comma; positive: widened.
// Pythagorean comma 531441/524288, syntonic comma 81/80, schisma = their difference.
// A temperament defined by its notes lists C to H as fractions of C (string
// lengths L give 196/L where C's string is 196 long).
// One row per temperament, the fifths in columns: kept as laid out by hand.
// clang-format off
const TemperamentTable::Temperament Table[] = {
    //   C-G        G-D        D-A        A-E        E-H        H-Fs       Fs-Cs      Cs-Gs      Gs-Ds      Ds-As      As-F       F-C
    {"equal.scl", "Equal temperament: every fifth 1/12 Pythagorean comma narrow",
     {PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12), PC(-1, 12)}, {}},
    {"pythagorean.scl", "Pythagorean: eleven pure fifths, wolf Gs-Ds a Pythagorean comma narrow",
     {Pure,       Pure,       Pure,       Pure,       Pure,       Pure,       Pure,       Pure,       PC(-1, 1),  Pure,       Pure,       Pure}, {}},
    {"meantone-quarter.scl", "Quarter-comma meantone: fifths 1/4 syntonic comma narrow, wolf Gs-Ds (Aron, Toscanello, 1523)",
     {SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  Rest,       SC(-1, 4),  SC(-1, 4),  SC(-1, 4)}, {}},
    {"meantone-fifth.scl", "Fifth-comma meantone: fifths 1/5 syntonic comma narrow, wolf Gs-Ds",
     {SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  SC(-1, 5),  Rest,       SC(-1, 5),  SC(-1, 5),  SC(-1, 5)}, {}},
    {"meantone-sixth.scl", "Sixth-comma meantone: fifths 1/6 syntonic comma narrow, wolf Gs-Ds",
     {SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  Rest,       SC(-1, 6),  SC(-1, 6),  SC(-1, 6)}, {}},
    {"silbermann.scl", "Silbermann: 1/6 syntonic comma meantone as attributed to Gottfried Silbermann, wolf Gs-Ds",
     {SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  SC(-1, 6),  Rest,       SC(-1, 6),  SC(-1, 6),  SC(-1, 6)}, {}},
    {"werckmeister3.scl", "Werckmeister III: C-G-D-A and H-Fs 1/4 Pythagorean comma narrow (Musicalische Temperatur, 1691)",
     {PC(-1, 4),  PC(-1, 4),  PC(-1, 4),  Pure,       Pure,       PC(-1, 4),  Pure,       Pure,       Pure,       Pure,       Pure,       Pure}, {}},
    {"werckmeister4.scl", "Werckmeister IV: C-G, D-A, E-H, Fs-Cs, As-F 1/3 Pythagorean comma narrow, Gs-Ds, Ds-As 1/3 wide (1691)",
     {PC(-1, 3),  Pure,       PC(-1, 3),  Pure,       PC(-1, 3),  Pure,       PC(-1, 3),  Pure,       PC(1, 3),   PC(1, 3),   PC(-1, 3),  Pure}, {}},
    {"werckmeister5.scl", "Werckmeister V: D-A, A-E, Fs-Cs, Cs-Gs, F-C 1/4 Pythagorean comma narrow, Gs-Ds 1/4 wide (1691)",
     {Pure,       Pure,       PC(-1, 4),  PC(-1, 4),  Pure,       Pure,       PC(-1, 4),  PC(-1, 4),  PC(1, 4),   Pure,       Pure,       PC(-1, 4)}, {}},
    {"kirnberger2.scl", "Kirnberger II: D-A-E 1/2 syntonic comma narrow, Fs-Cs a schisma (Die Kunst des reinen Satzes, 1771)",
     {Pure,       Pure,       SC(-1, 2),  SC(-1, 2),  Pure,       Pure,       Schisma(-1), Pure,      Pure,       Pure,       Pure,       Pure}, {}},
    {"kirnberger3.scl", "Kirnberger III: C-G-D-A-E 1/4 syntonic comma narrow, Fs-Cs a schisma (letter to Forkel, c. 1779)",
     {SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  SC(-1, 4),  Pure,       Pure,       Schisma(-1), Pure,      Pure,       Pure,       Pure,       Pure}, {}},
    {"vallotti.scl", "Vallotti: F-C-G-D-A-E-H 1/6 Pythagorean comma narrow, six pure fifths (1779)",
     {PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  Pure,       Pure,       Pure,       Pure,       Pure,       Pure,       PC(-1, 6)}, {}},
    // Young's first: E-H, H-Fs, As-F and F-C equal, together closing the circle.
    {"young1.scl", "Young No. 1: C-G-D-A-E 3/16 syntonic comma narrow, Fs-Cs-Gs-Ds-As pure (Phil. Trans. 1800)",
     {SC(-3, 16), SC(-3, 16), SC(-3, 16), SC(-3, 16), Rest,       Rest,       Pure,       Pure,       Pure,       Pure,       Rest,       Rest}, {}},
    {"young2.scl", "Young No. 2: C-G-D-A-E-H-Fs 1/6 Pythagorean comma narrow, six pure fifths (Phil. Trans. 1800)",
     {PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  PC(-1, 6),  Pure,       Pure,       Pure,       Pure,       Pure,       Pure}, {}},
    // Neidhardt tempers in twelfths of the Pythagorean comma, twelve in all.
    {"neidhardt-dorf-1732.scl", "Neidhardt 'fuer ein Dorf' (village), 1732: fifths 1, 2 and 3 twelfths Pythagorean comma narrow",
     {PC(-1, 12), PC(-2, 12), PC(-3, 12), PC(-3, 12), Pure,       PC(-1, 12), Pure,       PC(-1, 12), Pure,       Pure,       PC(-1, 12), Pure}, {}},
    {"neidhardt-grosse-stadt-1724.scl", "Neidhardt 'fuer eine grosse Stadt' (large town), 1724: fifths 1 and 2 twelfths Pythagorean comma narrow",
     {PC(-2, 12), PC(-2, 12), PC(-2, 12), PC(-1, 12), Pure,       PC(-1, 12), PC(-1, 12), PC(-1, 12), Pure,       PC(-1, 12), PC(-1, 12), Pure}, {}},
    {"bach-kellner.scl", "Bach-Kellner (H. A. Kellner, 1977): C-G-D-A-E and H-Fs 1/5 Pythagorean comma narrow, seven pure fifths",
     {PC(-1, 5),  PC(-1, 5),  PC(-1, 5),  PC(-1, 5),  Pure,       PC(-1, 5),  Pure,       Pure,       Pure,       Pure,       Pure,       Pure}, {}},

    //                                           C         Cs          D          Ds          E           F           Fs          G           Gs          A           As          H
    {"werckmeister6.scl", "Werckmeister VI 'Septenarius': string lengths 196 186 176 165 156 147 139 131 124 117 110 104 98 (1691)",
     {}, {{196, 196}, {196, 186}, {196, 176}, {196, 165}, {196, 156}, {196, 147}, {196, 139}, {196, 131}, {196, 124}, {196, 117}, {196, 110}, {196, 104}}},
    {"just-intonation.scl", "5-limit just intonation on C: 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 9/5 15/8; D-A, As-F 40/27, Fs-Cs 1024/675",
     {}, {{1, 1},     {16, 15},   {9, 8},     {6, 5},     {5, 4},     {4, 3},     {45, 32},   {3, 2},     {8, 5},     {5, 3},     {9, 5},     {15, 8}}},
};
// clang-format on

double log2Cents(double ratio)
{
    // The ratio must be positive; 2.0 gives 1200 cents, one octave.
    return 1200.0 * std::log2(ratio);
}

double fifthCents()
{
    // About 701.955 cents, the pure fifth that deviations are measured from.
    return log2Cents(1.5);
}

}

std::size_t TemperamentTable::Count()
{
    // Taken from the array itself, so a new row is counted without further changes.
    return sizeof Table / sizeof Table[0];
}

const TemperamentTable::Temperament& TemperamentTable::At(std::size_t index)
{
    // There is no range check: index must be below Count(). The reference points into the static
    // table and stays valid.
    return Table[index];
}

// Compares the whole name, extension and case included, and returns the first match or null. The
// result points into the static table, so the caller must not free it.
const TemperamentTable::Temperament* TemperamentTable::Find(const char* fileName)
{
    for (const Temperament& t : Table)
        if (std::strcmp(t.FileName, fileName) == 0)
            return &t;
    return nullptr;
}

double TemperamentTable::CommaCents(Comma comma)
{
    const double pythagorean = log2Cents(531441.0 / 524288.0);
    const double syntonic = log2Cents(81.0 / 80.0);
    switch (comma) {
    case Comma::Pythagorean: return pythagorean;
    case Comma::Syntonic: return syntonic;
    // Subtracting cents divides ratios: 23.460 - 21.506 leaves about 1.954 cents.
    case Comma::Schisma: return pythagorean - syntonic;
    // A Rest fifth has no size of its own; FifthCents works it out from the other fifths of the
    // row.
    case Comma::Rest: break;
    }
    return 0.0;
}

// Fills cents in circle order, starting with C-G and ending with F-C, not in the chromatic order
// of the note ratios. Negative values are narrow fifths.
void TemperamentTable::FifthCents(const Temperament& t, double cents[Notes::PerOctave])
{
    if (t.ByNotes()) {
        double ratios[Notes::PerOctave];
        NoteRatios(t, ratios);
        for (int i = 0; i < Notes::PerOctave; ++i) {
            const double lower = ratios[Notes::CircleOfFifths(i)];
            double upper = ratios[Notes::CircleOfFifths(i + 1)];
            // Notes are stored within one octave, so a fifth that crosses the upper C has its top
            // note an octave too low. For G-D in just intonation, 9/8 is below 3/2 and becomes
            // 9/4, which gives a pure 3/2. D-A needs no doubling: 5/3 over 9/8 is 40/27, about
            // 21.506 cents narrow.
            if (upper < lower)
                upper *= 2.0;
            cents[i] = log2Cents(upper / lower) - fifthCents();
        }
        return;
    }

    // Twelve pure fifths overshoot seven octaves by a Pythagorean comma; the
    // Rest fifths take whatever the defined ones leave of closing that gap.
    double defined = 0.0;
    // A row without Rest fifths has to add up to minus one Pythagorean comma by itself, since
    // nothing here adjusts it. Werckmeister IV does so with five fifths at -1/3 and two at +1/3.
    int rests = 0;
    for (int i = 0; i < Notes::PerOctave; ++i) {
        const Tempering& f = t.Fifths[i];
        if (f.Of == Comma::Rest) {
            ++rests;
            cents[i] = 0.0;
        } else {
            // Multiplying the comma first keeps the arithmetic in double; Numerator / Denominator
            // on its own would be an integer division and turn -1/4 into 0.
            cents[i] = CommaCents(f.Of) * f.Numerator / f.Denominator;
            defined += cents[i];
        }
    }
    // The share is known only after the whole row is summed, hence the second pass. In
    // quarter-comma meantone eleven fifths give -59.142 cents, so the single Rest fifth gets
    // -23.460 + 59.142, about 35.682 wide. Young No. 1 has -16.130 defined and splits the
    // remaining -7.330 over four fifths, about -1.833 each. The test on rests avoids dividing by
    // zero.
    const double share = rests ? (-CommaCents(Comma::Pythagorean) - defined) / rests : 0.0;
    for (int i = 0; i < Notes::PerOctave; ++i)
        if (t.Fifths[i].Of == Comma::Rest)
            cents[i] = share;
}

// Fills ratios in chromatic order with C at 1.
void TemperamentTable::NoteRatios(const Temperament& t, double ratios[Notes::PerOctave])
{
    if (t.ByNotes()) {
        // The casts prevent integer division, which would turn 196/186 into 1.
        for (int k = 0; k < Notes::PerOctave; ++k)
            ratios[k] = double(t.Notes[k].Numerator) / double(t.Notes[k].Denominator);
        return;
    }

    // Up the circle from C, one tempered fifth at a time; untempered fifths stay
    // exact 3/2 products so that Pythagorean notes are written as fractions.
    double cents[Notes::PerOctave];
    // Safe from endless recursion because t is defined by its fifths here, so FifthCents does not
    // call back.
    FifthCents(t, cents);
    double note = 1.0;
    ratios[0] = 1.0;
    // Eleven steps reach every note besides C. The twelfth fifth, F-C, would only lead back to the
    // start, so its value is not used.
    for (int i = 0; i < Notes::PerOctave - 1; ++i) {
        note *= 1.5;
        // In the Pythagorean row C-G-D runs 1.5, then 2.25, halved to 1.125, exactly 9/8. In
        // quarter-comma meantone the first step gives 1.5 * 2^(-5.377/1200), about 1.49535.
        if (cents[i] != 0.0)
            note *= std::pow(2.0, cents[i] / 1200.0);
        // Brings the note back below the octave. Halving is exact in binary floating point, so it
        // adds no rounding error to the products of 3/2.
        while (note >= 2.0)
            note /= 2.0;
        ratios[Notes::CircleOfFifths(i + 1)] = note;
    }
}
