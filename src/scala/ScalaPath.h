#pragma once

#include <QString>

#include <cstddef>

// Small helpers for scale file paths and the texts taken from them. Paths are
// UTF-8 bytes; a copy into a fixed buffer is cut only between two characters.
// Threading: pure functions, any thread; ScaleFolder after the application object exists.
class ScalaPath {
public:
    // Copies src into dst of capacity bytes (NUL included), cut at the last whole
    // UTF-8 character that fits. Returns the number of bytes copied before the NUL.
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
