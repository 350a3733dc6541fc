#pragma once

// Cents and frequency ratios, computed one way everywhere: the written Scala
// files and the shown deviations depend on these exact bits.
// Threading: pure functions, any thread.
class Cents {
public:
    static constexpr double PerOctave = 1200.0;

    // The ratio of one cent, 2^(1/1200).
    static double Step();
    // log(ratio) / log(Step()); for some ratios this differs from
    // 1200 * log2(ratio) in the last bit, which can show in printed digits.
    static double FromRatio(double ratio);
    // Step() raised to cents.
    static double ToRatio(double cents);
};
