#pragma once

#include <QLocale>
#include <QString>

// Writes a number the way the panels show it: plain decimal notation with as
// many decimals as the value holds, never an exponent or a group separator,
// with the decimal sign of the given locale (the user's by default).
// Threading: any thread; holds no state.
class PlainNumber {
public:
    // 440 -> "440", 440.1 -> "440.1" ("440,1" in Dutch), 44100 -> "44100".
    // The shortest text that reads back as the same double.
    static QString Format(double value, const QLocale& locale = QLocale());
};
