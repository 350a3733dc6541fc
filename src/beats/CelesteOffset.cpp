#include "beats/CelesteOffset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

double CelesteOffset::Apply(double f) const
{
    switch (OffsetMode) {
    case Mode::Hertz: return f + Value;
    case Mode::Cents: return f * std::exp2(Value / 1200.0);
    case Mode::Off: break;
    }
    return f;
}

std::size_t CelesteOffset::Text(char* out, std::size_t cap) const
{
    if (out == nullptr || cap == 0)
        return 0;
    out[0] = '\0';
    if (OffsetMode == Mode::Off || !std::isfinite(Value))
        return 0;

    const bool hertz = OffsetMode == Mode::Hertz;
    const int precision = hertz ? 3 : 1;
    const char* unit = hertz ? " Hz" : " cent";

    // The magnitude is written unsigned so that a value rounding to zero
    // never shows as "-0.000".
    char digits[64];
    const auto r = std::to_chars(digits, digits + sizeof digits, std::fabs(Value), std::chars_format::fixed, precision);
    if (r.ec != std::errc())
        return 0;
    *r.ptr = '\0';
    const bool allZero = std::strspn(digits, "0.") == std::size_t(r.ptr - digits);

    char text[80];
    text[0] = (Value < 0.0 && !allZero) ? '-' : '+';
    text[1] = '\0';
    std::strcat(text, digits);
    std::strcat(text, unit);

    const std::size_t n = std::min(std::strlen(text), cap - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}
