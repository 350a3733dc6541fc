#include "platform/Messages.h"

#include "platform/MessageSink.h"

namespace {

// Nobody to show a message to: a notice counts as read, a question as declined.
class SilentMessageSink : public MessageSink {
public:
    int Show(const std::string&, const std::string&, unsigned style) override
    {
        return style == Messages::StyleQuestion ? Messages::IdNo : Messages::IdOk;
    }
    void Beep() override {}
};

SilentMessageSink defaultSink;
MessageSink* currentSink = &defaultSink;

}  // namespace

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
