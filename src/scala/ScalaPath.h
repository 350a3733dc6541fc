#pragma once

#include <QString>

#include <cstddef>

// Small helpers for scale file paths and the texts taken from them. Paths are
// bytes; a copy into a fixed buffer never splits a valid UTF-8 sequence.
// Threading: pure functions, any thread; ScaleFolder after the application object exists.
class ScalaPath {
public:
    // Copies src into dst of capacity bytes (NUL included), cut where it splits no
    // valid UTF-8 sequence (any other byte counts as a character of its own). Returns the number of bytes copied before the NUL.
    static std::size_t CopyUtf8(char* dst, std::size_t capacity, const char* src);

    // The part of path behind its last '/', or the whole path if it has none.
    static const char* FileName(const char* path);

    // The scale's short name: the file name without a trailing ".scl" (any case);
    // a name without that extension is kept whole. Copied like CopyUtf8.
    static std::size_t ShortName(char* dst, std::size_t capacity, const char* path);

    // The folder in which the scale dialogs open: ./scl below the working folder,
    // else the scales installed with the program (<prefix>/share/velmo/scl beside
    // the executable's bin folder), else the working folder. An absolute path.
    static QString ScaleFolder();
};
