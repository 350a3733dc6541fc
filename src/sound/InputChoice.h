#pragma once

#include "sound/PulseCapture.h"

#include <string>
#include <vector>

// Which of the sound server's sources the listener records: the stored one
// while the server lists it, else the server's default, which stands in for a
// source that went away (or was never plugged in here) without replacing the
// stored choice. Also the order the input menu shows them in, the default first.
// Threading: a plain value; any thread.
struct InputChoice {
    std::vector<PulseCapture::Source> Sources;  // the default first, the rest as listed
    std::string Use;  // the source to record; empty for the server's default
    std::string Checked;  // the name of the entry in use; empty when no listed one is
    bool Missing = false;  // the stored source is not listed: the default stands in

    // stored: the name of the chosen source, empty for the default.
    static InputChoice Resolve(const std::vector<PulseCapture::Source>& listed, const std::string& stored);
};
