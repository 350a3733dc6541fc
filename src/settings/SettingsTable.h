#pragma once

#include "audio/Waveforms.h"

#include <cstddef>
#include <cstdint>

// Every stored setting in one row: its key in the settings file, how its value
// is read, its default, the range the program accepts, the lock bit that
// guards it, and where and how the main window shows it.
// Threading: constant data, safe from any thread.
namespace SettingsTable {

enum class Type { Dword, Double, Bytes };

// The settings by row, in the order of the table.
enum Setting : int { Views, Locks, System, A, T, H, P, Bits, Chan, Srate, Wave, Rank, Listen, Input, Count };

struct Row {
    Setting Id;
    const char* Key;
    Type Kind;
    double Default;
    // The range of the pop-up field of a setting edited in one, else the
    // values the program can hold.
    double Minimum;
    double Maximum;
    // The pop-up field's step and decimals; 0 and 0 for a setting without one.
    double Step;
    int Decimals;
    // The bit of Locks that makes a click on the setting only beep; 0: none.
    std::uint32_t LockBit;
    // Its check item in the context menu; nullptr for a setting without a lock.
    const char* LockText;
    // The panel of statusBar1 that shows it; nullptr: shown in no panel.
    const char* Panel;
    // What follows the number in the panel ("" when nothing does).
    const char* Unit;
};

inline constexpr Row Rows[Count] = {
    {Views, "Views", Type::Dword, 65535, 0, 4294967295.0, 0, 0, 0, nullptr, nullptr, ""},
    {Locks, "Locks", Type::Dword, 0, 0, 4294967295.0, 0, 0, 0, nullptr, nullptr, ""},
    {System, "System", Type::Bytes, 0, 0, 0, 0, 0, 1, "S&ysteem vast", "Systeem", ""},
    {A, "A", Type::Double, 440.0, 415, 465, 0.1, 1, 2, "&A vast", "A", " Hz"},
    {T, "T", Type::Double, 20.0, 0, 30, 0.1, 1, 4, "T&emperatuur vast", "T", " °C."},
    {H, "H", Type::Double, 60.0, 30, 100, 1, 0, 8, "V&ochtigheid vast", "H", " % rv."},
    {P, "P", Type::Double, 1000.0, 900, 1100, 1, 0, 16, "&Luchtdruk vast", "P", " hPa."},
    {Bits, "Bits", Type::Dword, 8, 8, 16, 0, 0, 32, "&Bits vast", "Bits", ""},
    {Chan, "Chan", Type::Dword, 1, 1, 2, 0, 0, 64, "&Mono / Stereo vast", "MS", ""},
    {Srate, "Srate", Type::Dword, 44100, 22050, 96000, 0, 0, 128, "Sam&plrate vast", "Samplerate", ""},
    {Wave, "Wave", Type::Dword, 0, 0, Waveforms::Count - 1, 0, 0, 256, "&Registersoort vast", "Golfvorm", ""},
    {Rank, "Rank", Type::Dword, 2, 1, 16, 0, 0, 512, "&Voetmaat vast", "Voet", ""},
    // 1 while the program listens instead of sounding the chosen key.
    {Listen, "Listen", Type::Dword, 0, 0, 1, 0, 0, 0, nullptr, nullptr, ""},
    // The sound server's name of the source listened to; empty for its default.
    {Input, "Input", Type::Bytes, 0, 0, 0, 0, 0, 0, nullptr, nullptr, ""},
};

constexpr std::uint32_t AllLocks = 1023;

constexpr const Row& Of(Setting id)
{
    return Rows[id];
}

// The row with this key, or nullptr.
const Row* Find(const char* key);

}
