#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What must hold for any input to the program's file readers: the fuzzers run
// these on generated inputs, and a regression test replays the inputs once found.
// Each check returns an empty string when the input passed, else what went wrong.
// Threading: one call at a time (the checks move the settings paths and the message sink).
class FuzzChecks {
public:
    // data is a Scala file. It is loaded; when it loads, it is saved and loaded
    // back, and the twelve notes, the description and the editor mark must survive
    // to the precision the file prints. folder: a writable scratch folder.
    static std::string Scala(const std::uint8_t* data, std::size_t size, const std::string& folder);

    // data[0] picks a setting, data[1] is the length of a value that follows; the
    // rest is the settings file. Every setting is read from it; the value is then
    // written, must read back equal, and every other setting must read as before.
    static std::string Settings(const std::uint8_t* data, std::size_t size, const std::string& folder);

    // A new empty folder in $TMPDIR, else in /dev/shm, removed when the process exits.
    static std::string ScratchFolder();
};
