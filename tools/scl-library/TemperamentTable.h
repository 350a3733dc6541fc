#pragma once

#include "tuning/Notes.h"

#include <cstddef>

// The temperaments shipped in scl/, each kept as its historical definition: how
// much every fifth of the circle C-G-D-A-E-H-Fs-Cs-Gs-Ds-As-F-C is tempered, or
// the ratios (string lengths) of its notes where those are what was published.
// Threading: constant data and pure functions, any thread.
class TemperamentTable {
public:
    // Pure: no tempering. Rest: a share of whatever closes the circle of fifths
    // (the wolf of a meantone); several Rest fifths share it equally.
    enum class Comma { Pythagorean, Syntonic, Schisma, Rest };

    // Numerator/Denominator of a comma, negative for a fifth narrower than 3/2.
    struct Tempering {
        int Numerator;
        int Denominator;
        Comma Of;
    };

    struct Fraction {
        long Numerator;
        long Denominator;
    };

    struct Temperament {
        const char* FileName;
        const char* Description;
        // The twelve fifths from C-G round to F-C; unused when Notes is given.
        Tempering Fifths[::Notes::PerOctave];
        // C to H relative to C; all zero when the fifths define the temperament.
        Fraction Notes[::Notes::PerOctave];

        bool ByNotes() const { return Notes[0].Denominator != 0; }
    };

    static std::size_t Count();
    static const Temperament& At(std::size_t index);
    // The definition shipped under this file name, or null.
    static const Temperament* Find(const char* fileName);

    // Size of the commas in cents.
    static double CommaCents(Comma comma);

    // Every fifth's deviation from 3/2 in cents, C-G first, F-C last.
    static void FifthCents(const Temperament& t, double cents[Notes::PerOctave]);
    // The twelve notes C to H as ratios to C, within the octave [1, 2).
    static void NoteRatios(const Temperament& t, double ratios[Notes::PerOctave]);
};
