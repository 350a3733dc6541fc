#pragma once

// The twelve notes of the octave as the program names them, C to H, which of
// them are naturals, and the steps around the circle of fifths.
// Threading: constants and pure functions, any thread.
class Notes {
public:
    static constexpr int PerOctave = 12;
    static constexpr int FifthSteps = 7;
    static constexpr int MajorThirdSteps = 4;

    static constexpr const char* Names[PerOctave] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "H"};

    // Note within the octave of any key or note number (0 is C).
    static constexpr int InOctave(int key) { return ((key % PerOctave) + PerOctave) % PerOctave; }

    // True for C, D, E, F, G, A and H; the others are the sharps.
    static constexpr bool IsNatural(int key)
    {
        switch (InOctave(key)) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10: return false;
        default: return true;
        }
    }

    // The i-th note around the circle of fifths from C.
    static constexpr int CircleOfFifths(int i) { return InOctave(FifthSteps * i); }
    // The note steps semitones above note, within the octave.
    static constexpr int Above(int note, int steps) { return InOctave(note + steps); }
};
