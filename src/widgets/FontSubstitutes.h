#pragma once

// The Windows faces the windows and the printed page ask for, mapped to their
// metric twins from fonts-liberation where the faces themselves are missing,
// so that texts keep the widths the layouts were made for.
// Threading: user-interface thread, once at start-up before any window exists.
class FontSubstitutes {
public:
    static void Install();
};
