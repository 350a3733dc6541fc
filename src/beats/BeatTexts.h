#pragma once

#include "beats/BeatTable.h"

#include <QString>

// The words and numbers of a beat table as the window and the printout show
// them: the rate with its sign, the interval kinds' names and the heading.
// Threading: pure functions, any thread (translation as Qt's allows).
class BeatTexts {
public:
    // Two decimals with the sign, "+2.98" wide, "-2.67" narrow, and "0.00"
    // for a rate that rounds to zero; a point whatever the locale.
    static QString Rate(double beats);
    // "Kwinten", "Kwarten", "Grote tertsen", "Kleine tertsen", "Grote sexten".
    static QString KindName(BeatTable::Kind kind);
    // The octave as its two keys joined, "f-f'"; names as Keyboard gives them.
    static QString Octave(const char* const* names, std::int32_t lowest);
    // "Zwevingen per seconde, f-f' (+ wijd, - nauw)" for the table's octave.
    static QString Heading(const BeatTable& table);
};
