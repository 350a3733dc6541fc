#pragma once

#include <QString>

// Writes a number the way the panels show it: plain decimal notation with as
// many decimals as the value holds, never an exponent. The decimal sign is
// always '.', whatever the user's locale, so panel texts are predictable.
// Threading: any thread; holds no state.
class PlainNumber {
public:
    // 440 -> "440", 440.1 -> "440.1", 44100 -> "44100", 0.25 -> "0.25".
    // The shortest text that reads back as the same double.
    static QString Format(double value);
};
