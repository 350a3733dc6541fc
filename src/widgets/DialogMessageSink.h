#pragma once

#include "platform/MessageSink.h"

// Messages as modal message boxes without owner window, beeps through the
// desktop's bell. Threading: user-interface thread only.
class DialogMessageSink : public MessageSink {
public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override;
};
