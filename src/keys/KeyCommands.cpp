#include "keys/KeyCommands.h"

#include "tuning/Notes.h"

#include <QtGlobal>

namespace {

using Action = KeyCommands::Action;
using Modifier = KeyCommands::Modifier;

// The texts are those of the help window and the README's list, in this order.
// clang-format off
const KeyCommands::Row Table[] = {
    {{Qt::Key_Space, 0}, Modifier::None, Action::Toggle, 0, QT_TRANSLATE_NOOP("KeyCommands", "Spatie"), QT_TRANSLATE_NOOP("KeyCommands", "toon aan (de laatste toets, eerst a') of uit")},
    {{Qt::Key_Return, Qt::Key_Enter}, Modifier::None, Action::Sound, 0, QT_TRANSLATE_NOOP("KeyCommands", "Enter"), QT_TRANSLATE_NOOP("KeyCommands", "toon aan: de klinkende of laatste toets, eerst a'")},
    {{Qt::Key_Escape, 0}, Modifier::None, Action::Silence, 0, QT_TRANSLATE_NOOP("KeyCommands", "Esc"), QT_TRANSLATE_NOOP("KeyCommands", "toon uit")},
    {{Qt::Key_C, 0}, Modifier::None, Action::Note, 0, "C", QT_TRANSLATE_NOOP("KeyCommands", "C in het octaaf van de toon")},
    {{Qt::Key_C, 0}, Modifier::Shift, Action::Note, 1, QT_TRANSLATE_NOOP("KeyCommands", "Shift+C"), QT_TRANSLATE_NOOP("KeyCommands", "Cis in het octaaf van de toon")},
    {{Qt::Key_D, 0}, Modifier::None, Action::Note, 2, "D", QT_TRANSLATE_NOOP("KeyCommands", "D in het octaaf van de toon")},
    {{Qt::Key_D, 0}, Modifier::Shift, Action::Note, 3, QT_TRANSLATE_NOOP("KeyCommands", "Shift+D"), QT_TRANSLATE_NOOP("KeyCommands", "Dis in het octaaf van de toon")},
    {{Qt::Key_E, 0}, Modifier::None, Action::Note, 4, "E", QT_TRANSLATE_NOOP("KeyCommands", "E in het octaaf van de toon")},
    {{Qt::Key_F, 0}, Modifier::None, Action::Note, 5, "F", QT_TRANSLATE_NOOP("KeyCommands", "F in het octaaf van de toon")},
    {{Qt::Key_F, 0}, Modifier::Shift, Action::Note, 6, QT_TRANSLATE_NOOP("KeyCommands", "Shift+F"), QT_TRANSLATE_NOOP("KeyCommands", "Fis in het octaaf van de toon")},
    {{Qt::Key_G, 0}, Modifier::None, Action::Note, 7, "G", QT_TRANSLATE_NOOP("KeyCommands", "G in het octaaf van de toon")},
    {{Qt::Key_G, 0}, Modifier::Shift, Action::Note, 8, QT_TRANSLATE_NOOP("KeyCommands", "Shift+G"), QT_TRANSLATE_NOOP("KeyCommands", "Gis in het octaaf van de toon")},
    {{Qt::Key_A, 0}, Modifier::None, Action::Note, 9, "A", QT_TRANSLATE_NOOP("KeyCommands", "A in het octaaf van de toon")},
    {{Qt::Key_A, 0}, Modifier::Shift, Action::Note, 10, QT_TRANSLATE_NOOP("KeyCommands", "Shift+A"), QT_TRANSLATE_NOOP("KeyCommands", "Ais in het octaaf van de toon")},
    {{Qt::Key_H, Qt::Key_B}, Modifier::None, Action::Note, 11, QT_TRANSLATE_NOOP("KeyCommands", "H of B"), QT_TRANSLATE_NOOP("KeyCommands", "H in het octaaf van de toon")},
    {{Qt::Key_PageUp, 0}, Modifier::Any, Action::Step, Notes::PerOctave, QT_TRANSLATE_NOOP("KeyCommands", "Page Up"), QT_TRANSLATE_NOOP("KeyCommands", "een octaaf hoger")},
    {{Qt::Key_PageDown, 0}, Modifier::Any, Action::Step, -Notes::PerOctave, QT_TRANSLATE_NOOP("KeyCommands", "Page Down"), QT_TRANSLATE_NOOP("KeyCommands", "een octaaf lager")},
    {{Qt::Key_Right, Qt::Key_Up}, Modifier::Any, Action::Step, 1, QT_TRANSLATE_NOOP("KeyCommands", "Pijl rechts of omhoog"), QT_TRANSLATE_NOOP("KeyCommands", "een halve toon hoger")},
    {{Qt::Key_Left, Qt::Key_Down}, Modifier::Any, Action::Step, -1, QT_TRANSLATE_NOOP("KeyCommands", "Pijl links of omlaag"), QT_TRANSLATE_NOOP("KeyCommands", "een halve toon lager")},
    {{Qt::Key_F11, 0}, Modifier::None, Action::BigView, 0, "F11", QT_TRANSLATE_NOOP("KeyCommands", "Groot beeld op het hele scherm, en terug")},
    {{Qt::Key_L, 0}, Modifier::Control, Action::Listen, 0, QT_TRANSLATE_NOOP("KeyCommands", "Ctrl+L"), QT_TRANSLATE_NOOP("KeyCommands", "luisteren aan of uit: de gekozen toets wordt het doel voor de pijp")},
    {{Qt::Key_T, 0}, Modifier::Control, Action::TakeOver, 0, QT_TRANSLATE_NOOP("KeyCommands", "Ctrl+T"), QT_TRANSLATE_NOOP("KeyCommands", "neem de toonhoogte van de gehoorde pijp over als A")},
    {{Qt::Key_F1, 0}, Modifier::None, Action::Shortcuts, 0, "F1", QT_TRANSLATE_NOOP("KeyCommands", "de lijst van sneltoetsen")},
};
// clang-format on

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
