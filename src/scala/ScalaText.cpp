#include "scala/ScalaText.h"

#include <cstring>

namespace {

// Windows-1252 at 0x80..0x9F; its five unassigned bytes keep their C1 code points.
const char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

}

std::size_t ScalaText::Utf8Length(const unsigned char* b, std::size_t available)
{
    if (available == 0)
        return 0;
    const unsigned char c = b[0];
    if (c < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (inRange(c, 0xC2, 0xDF))
        length = 2;
    else if (inRange(c, 0xE0, 0xEF)) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;  // no overlong forms
        if (c == 0xED)
            high = 0x9F;  // no surrogates
    } else if (inRange(c, 0xF0, 0xF4)) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else
        return 0;
    if (available < length || !inRange(b[1], low, high))
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!inRange(b[i], 0x80, 0xBF))
            return 0;
    return length;
}

QString ScalaText::Show(const char* bytes, std::size_t length)
{
    QString text;
    if (!bytes)
        return text;
    text.reserve(qsizetype(length));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = Utf8Length(b + i, length - i);
        if (n > 1) {
            text += QString::fromUtf8(bytes + i, qsizetype(n));
        } else {
            const unsigned char c = b[i];
            text += QChar(c >= 0x80 && c <= 0x9F ? Cp1252High[c - 0x80] : char16_t(c));
        }
        i += n ? n : 1;
    }
    return text;
}

QString ScalaText::Show(const char* bytes)
{
    return Show(bytes, bytes ? std::strlen(bytes) : 0);
}

QByteArray ScalaText::Take(const QString& text, const QByteArray& original)
{
    if (text == Show(original))
        return original;
    return text.toUtf8();
}

std::size_t ScalaText::CutAt(const char* bytes, std::size_t length, std::size_t limit)
{
    if (limit >= length)
        return length;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < limit) {
        const std::size_t n = Utf8Length(b + i, length - i);
        const std::size_t step = n ? n : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}
