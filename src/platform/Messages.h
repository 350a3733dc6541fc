#pragma once

class MessageSink;

// The program's one way to show a modal message or to beep. Every part of the
// program calls these; the installed MessageSink decides how it is shown.
// Threading: user-interface thread only.
class Messages {
public:
    // The four message styles the program uses.
    static constexpr unsigned StyleOk = 0;  // OK button, no icon
    static constexpr unsigned StyleExclamation = 48;  // OK button, exclamation icon
    static constexpr unsigned StyleQuestion = 36;  // Yes and No buttons, question icon
    static constexpr unsigned StyleInformation = 0x1040;  // OK button, information icon, on top of everything

    static constexpr int IdOk = 1;
    static constexpr int IdYes = 6;
    static constexpr int IdNo = 7;

    // Shows a message with no owner window; text lines are separated by '\n'.
    static int MessageBoxA(const char* text, const char* caption, unsigned style);
    // The exclamation beep; type is accepted for the record and otherwise ignored.
    static void MessageBeep(unsigned type);

    // Installs sink (not owned) and returns the previous one; nullptr restores
    // the default, which shows nothing and answers as declining: Ok, or No to a question.
    static MessageSink* SetSink(MessageSink* sink);
    static MessageSink* Sink();
};
