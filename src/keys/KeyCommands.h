#pragma once

#include "keyboard/Keyboard.h"

#include <Qt>

#include <optional>
#include <span>

// The keyboard scheme in one table: which key (with or without Shift) does
// what, and the key each of them makes sound. The help window and the README
// list the same rows. Remembers the last key that sounded, so that a tone can
// be started again without the mouse.
// Threading: user-interface thread only.
class KeyCommands {
public:
    enum class Action {
        Toggle,  // sound the last key (a' at first) when silent, silence when sounding
        Sound,  // sound the sounding key again, or the last key (a' at first)
        Silence,
        Note,  // the note Amount (0 is C) in the octave of the sounding or last key
        Step,  // the sounding key moved by Amount semitones
        BigView,  // window commands, carried out by the menu items
        Shortcuts,
        Listen,
        TakeOver,
    };
    // Shift decides between the note and its sharp; the moving keys take any
    // modifier, as foot pedals may send one.
    enum class Modifier { None, Shift, Control, Any };

    struct Row {
        int Keys[2];  // Qt::Key values; 0 for none
        Modifier With;
        Action Does;
        int Amount;
        const char* KeyText;  // as the help window names the key(s), untranslated
        const char* What;  // what it does, untranslated
    };

    static constexpr const char* Context = "KeyCommands";
    static constexpr int ReferenceKey = 33;  // a'

    static std::span<const Row> Rows();
    // The row a key press selects, or nullptr.
    static const Row* Find(int key, Qt::KeyboardModifiers modifiers);
    // The key of a window command with its modifier, for its menu item's shortcut.
    static QKeyCombination KeyOf(Action action);

    // The key to hand GotoKey for a row while keyOn sounds (Keyboard::NoKey:
    // silent); nothing for a window command.
    std::optional<int> Target(const Row& row, int keyOn) const;
    // A key started sounding.
    void Sounded(int key) { LastKey = key; }

private:
    int LastKey = Keyboard::NoKey;
};
