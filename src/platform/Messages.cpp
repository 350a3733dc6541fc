#include "platform/Messages.h"

#include "platform/MessageSink.h"
#include "platform/StderrMessageSink.h"

namespace {
StderrMessageSink defaultSink;
MessageSink* currentSink = &defaultSink;
}

int Messages::MessageBoxA(const char* text, const char* caption, unsigned style)
{
    return currentSink->Show(text ? text : "", caption ? caption : "", style);
}

void Messages::MessageBeep(unsigned)
{
    currentSink->Beep();
}

MessageSink* Messages::SetSink(MessageSink* sink)
{
    MessageSink* previous = currentSink == &defaultSink ? nullptr : currentSink;
    currentSink = sink ? sink : &defaultSink;
    return previous;
}

MessageSink* Messages::Sink()
{
    return currentSink;
}
