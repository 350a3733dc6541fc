#pragma once

#include "platform/MessageSink.h"

#include <string>

// Messages as single lines on standard error, for programs without windows.
// Questions are answered No. Threading: any one thread at a time.
class StderrMessageSink : public MessageSink {
public:
    // prefix starts every line, for example "velmo-scl: ".
    explicit StderrMessageSink(std::string prefix = {});

    int Show(const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override;

private:
    std::string Prefix;
};
