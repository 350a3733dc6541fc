#pragma once

#include "keyboard/KeyRect.h"

#include <cstdint>

// The organ manual as a plain record: the key table (count, names, frequencies)
// and the pixel layout of every key, with the hit test that reads it back.
// Created once by the main window; allocates nothing.
// Threading: user-interface thread only.
class Keyboard {
public:
    static constexpr int NoKey = -100;
    static constexpr int MaxKeys = 60;

    struct Point {
        std::int32_t X, Y;
    };

    KeyRect Rectangle{};
    Point Origin{};
    std::int32_t Margin{};
    std::int32_t OctaveWidth{};
    std::int32_t NaturalWidth{};
    std::int32_t LowerHeight{};
    std::int32_t SharpWidth{};
    std::int32_t SharpHeight{};
    std::int32_t UpperWidthCE{};
    std::int32_t UpperWidthD{};
    std::int32_t UpperWidthFH{};
    std::int32_t UpperWidthGA{};
    std::int32_t ShareCDE{};
    std::int32_t ShareFGAH{};

    std::int32_t Compass{};
    const char* Names[MaxKeys]{};
    double Freqs[MaxKeys]{};

    std::uint8_t IsNatural[MaxKeys]{};
    KeyRect UpperRect[MaxKeys]{};
    KeyRect LowerRect[MaxKeys]{};

    // Names all 60 slots ("C" .. "H", then "c" .. "h", "c'" .. "h'''"); the
    // texts are static and outlive the record.
    void set_Names();
    // Takes effect at the next layout only.
    void set_Origin(std::int32_t x, std::int32_t y);
    // Stores the area granted to the keys and lays them out.
    void set_Rectangle(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Lays out every key from Rectangle, Origin and Compass.
    void comp_Coords();
    // The key index at panel point (x, y), or NoKey. At the far right end of
    // the area it may give an index at or above Compass, which callers treat
    // as no key.
    std::int32_t OnKey(std::int32_t x, std::int32_t y) const;
    // The smallest rectangle covering key KeyNo (both parts of a natural), for
    // repainting it; empty for an index outside the manual.
    KeyRect KeyArea(int KeyNo) const;
};
