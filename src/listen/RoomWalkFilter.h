#pragma once

#include <complex>

// One harmonic's Kalman filter over the room's part of its sound after a pipe starts: the
// direct sound times 1 + a complex random walk, whose step variances the caller gives, under
// white noise, the start left free (the direct sound's phase is not known). Fed the
// harmonic's samples mixed down by the offset tried, it sums their log-likelihood or, with
// `derivatives`, only the log-likelihood's first two derivatives in the offset (up to the
// terms that do not depend on it); the gains do not depend on the offset.
// Threading: a value of its caller's; allocates nothing.
class RoomWalkFilter {
public:
    RoomWalkFilter(double noise, bool derivatives) : Noise(noise), Derivatives(derivatives), P(noise) {}

    // The next sample y; turn: the derivative of its phase in the offset (−2π k × its time
    // since the first sample); step: the walk's variance added since the sample before.
    void Add(std::complex<double> y, double turn, double step)
    {
        using Complex = std::complex<double>;
        if (First) {
            First = false;
            S = y;
            if (Derivatives) {
                S1 = Complex(0.0, turn) * y;
                S2 = -turn * turn * y;
            }
            return;
        }
        const double predicted = P + step;
        const double f = predicted + Noise, gain = predicted / f;
        const Complex v = y - S;
        S += gain * v;
        P = (1.0 - gain) * predicted;
        if (!Derivatives) {
            LogLikelihood -= std::norm(v) / f + std::log(f);
            return;
        }
        const Complex v1 = Complex(0.0, turn) * y - S1, v2 = -turn * turn * y - S2;
        Slope -= 2.0 * std::real(std::conj(v) * v1) / f;
        Curvature -= 2.0 * (std::norm(v1) + std::real(std::conj(v) * v2)) / f;
        S1 += gain * v1;
        S2 += gain * v2;
    }

    double LogLikelihood = 0.0, Slope = 0.0, Curvature = 0.0;

private:
    double Noise;
    bool Derivatives;
    bool First = true;
    double P;  // the variance of the walk's estimate
    std::complex<double> S, S1, S2;  // the walk's estimate, and its derivatives in the offset
};
