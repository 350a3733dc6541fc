#pragma once

#include <cstdint>

// A pixel rectangle of the keyboard panel; Right and Bottom are exclusive.
// Threading: plain value, no shared state.
struct KeyRect {
    std::int32_t Left, Top, Right, Bottom;

    friend bool operator==(const KeyRect&, const KeyRect&) = default;
};
