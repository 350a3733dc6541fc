#pragma once

struct Measurement;

// "Neem toonhoogte over": the reference pitch of a' at which the target key
// would sound exactly like the measured pipe (its octave or twelfth relation
// taken into account), since every key's frequency is proportional to it; a
// celeste's detuning in Hertz is not, and is passed apart.
// Threading: a plain value; any thread.
struct PitchTakeover {
    bool valid = false;
    double exactA = 0.0;  // Hz, unrounded
    double roundedA = 0.0;  // exactA rounded to the step
    double remainingCents = 0;  // pipe against the target at roundedA; positive is sharp
    double remainingBeats = 0;  // Hz, same sign

    // currentA is the a' in force when m was measured; step the rounding (0.1 Hz);
    // offsetHz the part of m's target that a' does not scale.
    static PitchTakeover From(double currentA, const Measurement& m, double step = 0.1, double offsetHz = 0.0);
};
