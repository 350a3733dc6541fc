/*
 * Prints messages to standard error and answers them at once, without reading any input.
 */
#include "cli/StderrMessageSink.h"

#include "platform/Messages.h"

#include <cstdio>

StderrMessageSink::StderrMessageSink(std::string prefix) : Prefix(std::move(prefix))
{
}

int StderrMessageSink::Show(const std::string& text, const std::string& caption, unsigned style)
{
    std::string line = text;
    // Only the text is flattened; prefix and caption go out as given.
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "%s%s: %s\n", Prefix.c_str(), caption.c_str(), line.c_str());
    return style == Messages::StyleQuestion ? Messages::IdNo : Messages::IdOk;
}

void StderrMessageSink::Beep()
{
    std::fputc('\a', stderr);
}
