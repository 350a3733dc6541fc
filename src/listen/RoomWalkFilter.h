#pragma once

#include <cmath>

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
    // In real arithmetic: it runs for every harmonic and block of every pass of the
    // likelihood, and std::complex's products each carry a test for infinities.
    void Add(double yRe, double yIm, double turn, double step)
    {
        // The sample's first two derivatives in the offset: i·turn·y and −turn²·y.
        const double d1Re = -turn * yIm, d1Im = turn * yRe;
        const double curve = -turn * turn, d2Re = curve * yRe, d2Im = curve * yIm;
        if (First) {
            First = false;
            SRe = yRe;
            SIm = yIm;
            if (Derivatives) {
                S1Re = d1Re;
                S1Im = d1Im;
                S2Re = d2Re;
                S2Im = d2Im;
            }
            return;
        }
        const double predicted = P + step;
        const double f = predicted + Noise, gain = predicted / f;
        const double vRe = yRe - SRe, vIm = yIm - SIm;
        SRe += gain * vRe;
        SIm += gain * vIm;
        P = (1.0 - gain) * predicted;
        if (!Derivatives) {
            LogLikelihood -= (vRe * vRe + vIm * vIm) / f + std::log(f);
            return;
        }
        const double v1Re = d1Re - S1Re, v1Im = d1Im - S1Im, v2Re = d2Re - S2Re, v2Im = d2Im - S2Im;
        Slope -= 2.0 * (vRe * v1Re + vIm * v1Im) / f;
        Curvature -= 2.0 * ((v1Re * v1Re + v1Im * v1Im) + (vRe * v2Re + vIm * v2Im)) / f;
        S1Re += gain * v1Re;
        S1Im += gain * v1Im;
        S2Re += gain * v2Re;
        S2Im += gain * v2Im;
    }

    double LogLikelihood = 0.0, Slope = 0.0, Curvature = 0.0;

private:
    double Noise;
    bool Derivatives;
    bool First = true;
    double P;  // the variance of the walk's estimate
    // The walk's estimate, and its derivatives in the offset.
    double SRe = 0.0, SIm = 0.0, S1Re = 0.0, S1Im = 0.0, S2Re = 0.0, S2Im = 0.0;
};
