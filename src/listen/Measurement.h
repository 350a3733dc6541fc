#pragma once

// What the pitch meter hears of the sounding pipe, relative to the target
// frequency it was given. The pipe is compared with the target moved by
// `relation` (2^octave × 3^twelfth), so a 4' pipe held against an 8' key reads
// octave +1 and a small deviation instead of +1200 cents.
struct Measurement {
    // A steady tone is heard; everything below except levelDb is meaningless otherwise.
    bool valid = false;
    // Valid and behaving like one tone of constant pitch over the averaging window
    // (false while two pipes beat against each other, or the pitch moves and the
    // reading has yet to settle on it).
    bool steady = false;
    double target = 0.0;  // Hz, as given to the meter
    int octave = 0;  // -2 .. +2
    int twelfth = 0;  // -1, 0 or +1
    double relation = 1.0;  // 2^octave × 3^twelfth
    double frequency = 0.0;  // Hz, the pipe's fundamental
    double cents = 0.0;  // pipe against relation × target; positive is sharp
    // frequency − relation × target: the beats per second heard against the
    // matching partial of the reference tone; positive is sharp.
    double beatsPerSecond = 0.0;
    // Standard error of cents from the scatter of the phase (statistical part only).
    double centsError = 0.0;
    // Accumulated phase of the pipe against relation × target, in turns: grows
    // when sharp, falls when flat, by beatsPerSecond turns per second. Its
    // fraction places a strobe pattern.
    double strobeTurns = 0.0;
    double levelDb = -200.0;  // RMS of the input in dB relative to full scale
    double window = 0.0;  // seconds of steady tone averaged into cents
};
