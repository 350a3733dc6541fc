#pragma once

#include "platform/MessageSink.h"

#include <deque>
#include <string>
#include <vector>

// Collects messages and beeps instead of showing them, and answers questions
// from a queue of prepared answers (No when the queue is empty).
class RecordingMessageSink : public MessageSink {
public:
    struct Message {
        std::string Text;
        std::string Caption;
        unsigned Style;
    };

    // Installs itself for its lifetime.
    RecordingMessageSink();
    ~RecordingMessageSink() override;

    int Show(const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override;

    void Clear();

    std::vector<Message> Shown;
    int Beeps = 0;
    std::deque<int> Answers;

private:
    MessageSink* Previous;
};
