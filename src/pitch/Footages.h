#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// The footages a rank can have, 16' first: the factor over the 16' pitch that
// is stored as "Rank", and the texts of the tool-bar panel and the status bar.
// Threading: constant data, safe from any thread.
namespace Footages {

struct Row {
    std::uint32_t Factor;
    const char* Panel;  // the tool-bar panel's name
    const char* Caption;  // its text
    // Dutch source texts, translated in context "Footages" where shown.
    const char* ToolTip;
    const char* VoetText;  // the status bar's text
};

inline constexpr Row Rows[] = {
    {1, "Vt16", "16'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 16 voets toonhoogte"),
     QT_TRANSLATE_NOOP("Footages", "16 vt.")},
    {2, "Vt8", "8'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 8 voets toonhoogte"),
     QT_TRANSLATE_NOOP("Footages", "8 vt.")},
    {4, "Vt4", "4'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 4 voets toonhoogte"),
     QT_TRANSLATE_NOOP("Footages", "4 vt.")},
    {6, "Vt223", "2 2/3'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 2 2/3 voets toonhoogte (Kwint)"), "2 2/3'"},
    {8, "Vt2", "2'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 2 voets toonhoogte"),
     QT_TRANSLATE_NOOP("Footages", "2 vt.")},
    {10, "Vt135", "1 3/5'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 1 3/5 voets toonhoogte (Terts)"), "1 3/5'"},
    {12, "Vt113", "1 1/3'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 1 1/3 voets toonhoogte (Kwint)"), "1 1/3'"},
    {16, "Vt1", "1'", QT_TRANSLATE_NOOP("Footages", "Zet klavier op 1 voets toonhoogte"),
     QT_TRANSLATE_NOOP("Footages", "1 vt.")},
};
inline constexpr std::size_t Count = sizeof Rows / sizeof Rows[0];

// The row of this factor, or -1 for a factor no footage has.
inline int IndexOf(std::uint32_t factor)
{
    for (std::size_t i = 0; i < Count; ++i)
        if (Rows[i].Factor == factor)
            return int(i);
    return -1;
}

}
