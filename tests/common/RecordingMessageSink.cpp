#include "common/RecordingMessageSink.h"

#include "platform/Messages.h"

RecordingMessageSink::RecordingMessageSink() : Previous(Messages::SetSink(this))
{
}

RecordingMessageSink::~RecordingMessageSink()
{
    Messages::SetSink(Previous);
}

int RecordingMessageSink::Show(const std::string& text, const std::string& caption, unsigned style)
{
    Shown.push_back({text, caption, style});
    if (style != Messages::StyleQuestion)
        return Messages::IdOk;
    if (Answers.empty())
        return Messages::IdNo;
    const int answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void RecordingMessageSink::Beep()
{
    ++Beeps;
}

void RecordingMessageSink::Clear()
{
    Shown.clear();
    Beeps = 0;
    Answers.clear();
}
