#include "keyboard/Keyboard.h"

#include "tuning/Notes.h"

#include <algorithm>

namespace {

constexpr int NotesPerOctave = Notes::PerOctave;
constexpr int Octaves = Keyboard::MaxKeys / NotesPerOctave;
constexpr int NaturalsPerOctave = 7;

constexpr int NaturalNote[NaturalsPerOctave] = {0, 2, 4, 5, 7, 9, 11};

// Every name is built at compile time, so Names can point at text that
// never moves and is never freed.
struct NameTable {
    char Text[Keyboard::MaxKeys][8];
};

constexpr NameTable MakeNames()
{
    NameTable table{};
    for (int k = 0; k < Keyboard::MaxKeys; ++k) {
        const int octave = k / NotesPerOctave;
        const char* note = Notes::Names[k % NotesPerOctave];
        int i = 0;
        for (; note[i] != '\0'; ++i) {
            char c = note[i];
            if (octave > 0 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            table.Text[k][i] = c;
        }
        for (int a = 1; a < octave; ++a)
            table.Text[k][i++] = '\'';
        table.Text[k][i] = '\0';
    }
    return table;
}

constexpr NameTable KeyNames = MakeNames();

// Only the first Compass entries are keys, and never more than the arrays hold.
int KeysInUse(std::int32_t compass)
{
    return std::clamp<std::int32_t>(compass, 0, Keyboard::MaxKeys);
}

// The twelve upper-band widths of an octave, in key order from C.
void UpperWidths(const Keyboard& kb, std::int32_t (&widths)[NotesPerOctave])
{
    const std::int32_t s = kb.SharpWidth;
    widths[0] = kb.UpperWidthCE;
    widths[1] = s;
    widths[2] = kb.UpperWidthD;
    widths[3] = s;
    widths[4] = kb.UpperWidthCE;
    widths[5] = kb.UpperWidthFH;
    widths[6] = s;
    widths[7] = kb.UpperWidthGA;
    widths[8] = s;
    widths[9] = kb.UpperWidthGA;
    widths[10] = s;
    widths[11] = kb.UpperWidthFH;
}

void Shift(KeyRect& r, const Keyboard::Point& by)
{
    r.Left += by.X;
    r.Right += by.X;
    r.Top += by.Y;
    r.Bottom += by.Y;
}

}  // namespace

void Keyboard::set_Names()
{
    for (int k = 0; k < MaxKeys; ++k)
        Names[k] = KeyNames.Text[k];
}

void Keyboard::set_Origin(std::int32_t x, std::int32_t y)
{
    Origin = {x, y};
}

void Keyboard::set_Rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Rectangle = {x, y, x + width, y + height};
    comp_Coords();
}

void Keyboard::comp_Coords()
{
    const std::int32_t naturals = Compass == 56 ? 33 : Compass == 54 ? 32 : 35;

    const std::int32_t d = Rectangle.Right - Rectangle.Left;
    Margin = (d - (d / naturals) * naturals) / 2;
    Rectangle.Left += Margin;
    Rectangle.Right -= Margin;

    const std::int32_t W = (Rectangle.Right - Rectangle.Left) / naturals;
    NaturalWidth = W;
    OctaveWidth = NaturalsPerOctave * W;

    const std::int32_t height = Rectangle.Bottom - Rectangle.Top;
    LowerHeight = height / 3;
    SharpWidth = OctaveWidth / Notes::PerOctave;
    if (SharpWidth % 2 != 0)
        ++SharpWidth;
    SharpHeight = height - LowerHeight;
    const std::int32_t S = SharpWidth;

    // C, D and E with the two sharps between them fill exactly three naturals;
    // the pixels left over go to D (one) or to C and E (two).
    ShareCDE = (3 * W - 2 * S) / 3;
    const std::int32_t restCDE = 3 * W - 2 * S - 3 * ShareCDE;
    UpperWidthCE = ShareCDE;
    UpperWidthD = ShareCDE;
    if (restCDE == 1)
        ++UpperWidthD;
    else if (restCDE == 2)
        ++UpperWidthCE;

    // F to H with three sharps fill four naturals; S is even, so only two
    // pixels can be left over, one each for G and A.
    ShareFGAH = (4 * W - 3 * S) / 4;
    const std::int32_t restFGAH = 4 * W - 3 * S - 4 * ShareFGAH;
    UpperWidthFH = ShareFGAH;
    UpperWidthGA = ShareFGAH;
    if (restFGAH == 2)
        ++UpperWidthGA;

    const int keys = KeysInUse(Compass);
    const std::int32_t split = Rectangle.Top + SharpHeight;
    for (int k = 0; k < keys; ++k) {
        UpperRect[k].Top = Rectangle.Top;
        UpperRect[k].Bottom = split;
        LowerRect[k].Top = split;
        LowerRect[k].Bottom = Rectangle.Bottom;
    }

    std::int32_t widths[NotesPerOctave];
    UpperWidths(*this, widths);
    for (int octave = 0; octave < Octaves; ++octave) {
        const std::int32_t x0 = Rectangle.Left + octave * OctaveWidth;
        std::int32_t x = x0;
        int natural = 0;
        for (int note = 0; note < NotesPerOctave; ++note) {
            const int k = octave * NotesPerOctave + note;
            UpperRect[k].Left = x;
            x += widths[note];
            UpperRect[k].Right = x;
            IsNatural[k] = Notes::IsNatural(note);
            if (IsNatural[k]) {
                LowerRect[k].Left = x0 + natural * W;
                LowerRect[k].Right = x0 + (natural + 1) * W;
                ++natural;
            }
        }
    }

    // The column left of every key and the row under every sharp stay
    // background, which draws the lines between the keys.
    for (int k = 0; k < keys; ++k) {
        UpperRect[k].Left += 1;
        Shift(UpperRect[k], Origin);
        if (IsNatural[k]) {
            LowerRect[k].Left += 1;
            Shift(LowerRect[k], Origin);
        } else {
            UpperRect[k].Bottom -= 1;
        }
    }

    // No sharp follows the top key, so its upper part reaches as far right
    // as its lower part.
    if (Compass == 54)
        UpperRect[53].Right = LowerRect[53].Right;
    else if (Compass == 56)
        UpperRect[55].Right = LowerRect[55].Right;
}

std::int32_t Keyboard::OnKey(std::int32_t x, std::int32_t y) const
{
    if (x < Rectangle.Left || x > Rectangle.Right || y < Rectangle.Top || y > Rectangle.Bottom)
        return NoKey;
    // An area narrower than the naturals has no keys to hit.
    if (NaturalWidth <= 0 || OctaveWidth <= 0)
        return NoKey;

    const std::int32_t o = (x - Rectangle.Left) / OctaveWidth;
    const std::int32_t r = (x - Rectangle.Left) % OctaveWidth;

    if (y > Rectangle.Top + SharpHeight) {
        const std::int32_t j = r / NaturalWidth;
        if (j >= NaturalsPerOctave)
            return NoKey;
        return NotesPerOctave * o + NaturalNote[j];
    }

    std::int32_t widths[NotesPerOctave];
    UpperWidths(*this, widths);
    std::int32_t rest = r;
    for (int note = 0; note < NotesPerOctave; ++note) {
        if (rest < widths[note]) {
            const std::int32_t key = NotesPerOctave * o + note;
            // The widened upper part of the top key lies where the next
            // sharp would be.
            if (Compass == 56 && key == 56 && r < 5 * NaturalWidth)
                return 55;
            if (Compass == 54 && key == 54 && r < 4 * NaturalWidth)
                return 53;
            return key;
        }
        rest -= widths[note];
    }
    return NoKey;
}

KeyRect Keyboard::KeyArea(int KeyNo) const
{
    if (KeyNo < 0 || KeyNo >= KeysInUse(Compass))
        return {};
    KeyRect area = UpperRect[KeyNo];
    if (IsNatural[KeyNo]) {
        const KeyRect& lower = LowerRect[KeyNo];
        area.Left = std::min(area.Left, lower.Left);
        area.Top = std::min(area.Top, lower.Top);
        area.Right = std::max(area.Right, lower.Right);
        area.Bottom = std::max(area.Bottom, lower.Bottom);
    }
    return area;
}
