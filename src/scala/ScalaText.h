#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Descriptions, names and paths of scales are bytes of no declared encoding:
// old files carry Windows-1252, newer ones UTF-8. They stay bytes and become
// text only where they are shown.
// Threading: pure functions, any thread.
class ScalaText {
public:
    // The bytes as text: every valid UTF-8 sequence as its character, every other
    // byte as its Windows-1252 character.
    static QString Show(const char* bytes, std::size_t length);
    static QString Show(const char* bytes);
    static QString Show(const QByteArray& bytes) { return Show(bytes.constData(), std::size_t(bytes.size())); }

    // The bytes to keep for text edited in a field that showed original: the
    // original bytes while the text is unchanged, otherwise the text as UTF-8.
    static QByteArray Take(const QString& text, const QByteArray& original);

    // Length of the longest valid UTF-8 sequence at the start of bytes (1 to 4),
    // or 0 when bytes does not start with one (a single-byte character).
    static std::size_t Utf8Length(const unsigned char* bytes, std::size_t available);

    // The largest n <= limit (and <= length) at which bytes can be cut without
    // splitting a valid UTF-8 sequence.
    static std::size_t CutAt(const char* bytes, std::size_t length, std::size_t limit);
};
