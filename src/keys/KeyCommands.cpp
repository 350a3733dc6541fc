#include "keys/KeyCommands.h"

#include "tuning/Notes.h"

#include <QtGlobal>

namespace {

using Action = KeyCommands::Action;
using Modifier = KeyCommands::Modifier;

// The texts are those of the help window and the README's list, in this order.
#define KEYS_TEXT(text) QT_TRANSLATE_NOOP("KeyCommands", text)
// clang-format off
const KeyCommands::Row Table[] = {
    {{Qt::Key_Space, 0}, Modifier::None, Action::Toggle, 0, KEYS_TEXT("Spatie"), KEYS_TEXT("toon aan (de laatste toets, eerst a') of uit")},
    {{Qt::Key_Return, Qt::Key_Enter}, Modifier::None, Action::Sound, 0, KEYS_TEXT("Enter"), KEYS_TEXT("toon aan: de klinkende of laatste toets, eerst a'")},
    {{Qt::Key_Escape, 0}, Modifier::None, Action::Silence, 0, KEYS_TEXT("Esc"), KEYS_TEXT("toon uit")},
    {{Qt::Key_C, 0}, Modifier::None, Action::Note, 0, "C", KEYS_TEXT("C in het octaaf van de toon")},
    {{Qt::Key_C, 0}, Modifier::Shift, Action::Note, 1, KEYS_TEXT("Shift+C"), KEYS_TEXT("Cis in het octaaf van de toon")},
    {{Qt::Key_D, 0}, Modifier::None, Action::Note, 2, "D", KEYS_TEXT("D in het octaaf van de toon")},
    {{Qt::Key_D, 0}, Modifier::Shift, Action::Note, 3, KEYS_TEXT("Shift+D"), KEYS_TEXT("Dis in het octaaf van de toon")},
    {{Qt::Key_E, 0}, Modifier::None, Action::Note, 4, "E", KEYS_TEXT("E in het octaaf van de toon")},
    {{Qt::Key_F, 0}, Modifier::None, Action::Note, 5, "F", KEYS_TEXT("F in het octaaf van de toon")},
    {{Qt::Key_F, 0}, Modifier::Shift, Action::Note, 6, KEYS_TEXT("Shift+F"), KEYS_TEXT("Fis in het octaaf van de toon")},
    {{Qt::Key_G, 0}, Modifier::None, Action::Note, 7, "G", KEYS_TEXT("G in het octaaf van de toon")},
    {{Qt::Key_G, 0}, Modifier::Shift, Action::Note, 8, KEYS_TEXT("Shift+G"), KEYS_TEXT("Gis in het octaaf van de toon")},
    {{Qt::Key_A, 0}, Modifier::None, Action::Note, 9, "A", KEYS_TEXT("A in het octaaf van de toon")},
    {{Qt::Key_A, 0}, Modifier::Shift, Action::Note, 10, KEYS_TEXT("Shift+A"), KEYS_TEXT("Ais in het octaaf van de toon")},
    {{Qt::Key_H, Qt::Key_B}, Modifier::None, Action::Note, 11, KEYS_TEXT("H of B"), KEYS_TEXT("H in het octaaf van de toon")},
    {{Qt::Key_PageUp, 0}, Modifier::Any, Action::Step, Notes::PerOctave, KEYS_TEXT("Page Up"), KEYS_TEXT("een octaaf hoger")},
    {{Qt::Key_PageDown, 0}, Modifier::Any, Action::Step, -Notes::PerOctave, KEYS_TEXT("Page Down"), KEYS_TEXT("een octaaf lager")},
    {{Qt::Key_Right, Qt::Key_Up}, Modifier::Any, Action::Step, 1, KEYS_TEXT("Pijl rechts of omhoog"), KEYS_TEXT("een halve toon hoger")},
    {{Qt::Key_Left, Qt::Key_Down}, Modifier::Any, Action::Step, -1, KEYS_TEXT("Pijl links of omlaag"), KEYS_TEXT("een halve toon lager")},
    {{Qt::Key_F11, 0}, Modifier::None, Action::BigView, 0, "F11", KEYS_TEXT("Groot beeld op het hele scherm, en terug")},
    {{Qt::Key_L, 0}, Modifier::Control, Action::Listen, 0, KEYS_TEXT("Ctrl+L"), KEYS_TEXT("luisteren aan of uit: de gekozen toets wordt het doel voor de pijp")},
    {{Qt::Key_T, 0}, Modifier::Control, Action::TakeOver, 0, KEYS_TEXT("Ctrl+T"), KEYS_TEXT("neem de toonhoogte van de gehoorde pijp over als A")},
    {{Qt::Key_F1, 0}, Modifier::None, Action::Shortcuts, 0, "F1", KEYS_TEXT("de lijst van sneltoetsen")},
};
// clang-format on
#undef KEYS_TEXT

bool Matches(const KeyCommands::Row& row, int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0 || (row.Keys[0] != key && row.Keys[1] != key))
        return false;
    // The keypad's Enter counts as Enter.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    switch (row.With) {
    case Modifier::None: return held == Qt::NoModifier;
    case Modifier::Shift: return held == Qt::ShiftModifier;
    case Modifier::Control: return held == Qt::ControlModifier;
    case Modifier::Any: return true;
    }
    return false;
}

}  // namespace

std::span<const KeyCommands::Row> KeyCommands::Rows()
{
    return Table;
}

const KeyCommands::Row* KeyCommands::Find(int key, Qt::KeyboardModifiers modifiers)
{
    for (const Row& row : Table)
        if (Matches(row, key, modifiers))
            return &row;
    return nullptr;
}

QKeyCombination KeyCommands::KeyOf(Action action)
{
    for (const Row& row : Table)
        if (row.Does == action) {
            const Qt::KeyboardModifiers with = row.With == Modifier::Shift     ? Qt::ShiftModifier
                                               : row.With == Modifier::Control ? Qt::ControlModifier
                                                                               : Qt::NoModifier;
            return QKeyCombination(with, Qt::Key(row.Keys[0]));
        }
    return {};
}

std::optional<int> KeyCommands::Target(const Row& row, int keyOn) const
{
    const bool silent = keyOn == Keyboard::NoKey;
    const int last = LastKey == Keyboard::NoKey ? ReferenceKey : LastKey;
    switch (row.Does) {
    case Action::Toggle: return silent ? last : Keyboard::NoKey;
    case Action::Sound: return silent ? last : keyOn;
    case Action::Silence: return Keyboard::NoKey;
    case Action::Note: {
        const int octave = (silent ? last : keyOn) / Notes::PerOctave;
        return octave * Notes::PerOctave + row.Amount;
    }
    // Moving a silent manual keeps it silent, as it always did.
    case Action::Step: return keyOn + row.Amount;
    case Action::BigView:
    case Action::Shortcuts:
    case Action::Listen:
    case Action::TakeOver: return std::nullopt;
    }
    return std::nullopt;
}
