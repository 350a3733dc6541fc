#pragma once

#include <string>

// Where the program's message boxes and warning beeps end up: a dialog in the
// program, standard error in the command-line tool, a recorder in the tests.
// Threading: called on the user-interface thread only.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows text under caption in the given style (see Messages) and returns the
    // answer: Messages::IdYes or Messages::IdNo for the question style, else Messages::IdOk.
    virtual int Show(const std::string& text, const std::string& caption, unsigned style) = 0;

    // The short warning sound that answers a command on a locked setting.
    virtual void Beep() = 0;
};
