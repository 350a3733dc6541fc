// What the room and the noise leave to any meter reading a pipe's pitch, a given time
// after the pipe starts, on the rooms and pipes of bench_listen: the Cramér-Rao bound,
// which no unbiased meter beats, and two estimators that are told the room's statistics
// and the noise exactly, which show how near a practical reader comes to it: generalised
// least squares on each harmonic's phase (the harmonics combined by their variances), and
// the most likely pitch given the complex sound of every harmonic.
// The wind's wobble and a meter's own filters are left out, and a church tells the meter
// none of what they are told, so the figures are a floor, not a target.
//
// Each harmonic is the direct sound times 1 + the part of the room's response heard so
// far, with the noise on it; that part grows like a random walk whose steps fade with the
// tail. The error in Hz does not depend on the key, so one set of rooms serves every key:
// cents = 1200 log2(1 + error / F).
#include "ListenCases.h"
#include "PipeSynth.h"
#include "listen/RoomWalkFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double Rate = 48000.0;
constexpr double Rt60 = 2.0;
constexpr double SnrDb = 20.0;
constexpr double GridSeconds = 0.002;  // the phase is averaged over blocks this long, ...
constexpr std::size_t MaxBlocks = 250;  // ... or longer ones, to keep the matrices small
constexpr double FirstSeconds = 0.02;  // the pipe's attack
constexpr int MaxHarmonic = 16;
constexpr double BaseHz = 32.7;  // the harmonics' rooms are one pipe's; any key would do

constexpr KeyGroup Groups[] = {LowKeys, HighKeys, AllKeys};

// The straight line's slope through the phase samples by generalised least squares.
struct HarmonicFit {
    int k = 0;
    std::vector<double> slopeWeights;  // slope = Σ weights × phase
    double slopeVariance = 0.0;  // rad²/s², by the model
    double boundVariance = 0.0;  // rad²/s², the Cramér-Rao bound
};

// Cholesky factor of the symmetric positive definite n×n matrix a, in place (lower half).
void Cholesky(std::vector<double>& a, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        a[j * n + j] = std::sqrt(d);
        for (std::size_t i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / a[j * n + j];
        }
    }
}

std::vector<double> CholeskySolve(const std::vector<double>& l, std::size_t n, std::vector<double> b)
{
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            b[i] -= l[i * n + k] * b[k];
        b[i] /= l[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = i + 1; k < n; ++k)
            b[i] -= l[k * n + i] * b[k];
        b[i] /= l[i * n + i];
    }
    return b;
}

// The phase's covariance: the room's part heard by time t has variance V(t) in its
// quadrature to the direct sound (half the tail's energy so far), plus white jitter.
HarmonicFit Fit(int k, const std::vector<double>& times, double tailEnergy, double jitter)
{
    const double decay = Rt60 / (3.0 * std::log(10.0));  // of the tail's amplitude, s
    const auto heard = [&](double t) {
        return t <= RoomPreDelaySeconds ? 0.0
                                        : 0.5 * tailEnergy * (1.0 - std::exp(-2.0 * (t - RoomPreDelaySeconds) / decay));
    };
    const std::size_t n = times.size();
    std::vector<double> c(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            c[i * n + j] = heard(std::min(times[i], times[j])) + (i == j ? jitter : 0.0);
    Cholesky(c, n);
    const std::vector<double> ones = CholeskySolve(c, n, std::vector<double>(n, 1.0));
    const std::vector<double> byTime = CholeskySolve(c, n, times);
    double s11 = 0.0, s1t = 0.0, stt = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        s11 += ones[i];
        s1t += ones[i] * times[i];
        stt += byTime[i] * times[i];
    }
    const double det = s11 * stt - s1t * s1t;
    HarmonicFit fit;
    fit.k = k;
    fit.slopeVariance = s11 / det;
    fit.slopeWeights.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        fit.slopeWeights[i] = (s11 * byTime[i] - s1t * ones[i]) / det;
    // The room's part turns with the pitch as well: the information in the covariance,
    // tr(C⁻¹ C' C⁻¹ C') with C' = ∂C/∂ω, which is i (t - s) times the room's part.
    std::vector<double> x(n * n), column(n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i)
            column[i] = (times[i] - times[j]) * heard(std::min(times[i], times[j]));
        const std::vector<double> solved = CholeskySolve(c, n, column);
        for (std::size_t i = 0; i < n; ++i)
            x[i * n + j] = solved[i];
    }
    double turning = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            turning -= x[i * n + j] * x[j * n + i];
    fit.boundVariance = 1.0 / (1.0 / fit.slopeVariance + turning);
    return fit;
}

// The log-likelihood of one harmonic's complex samples z (direct sound 1, mixed down by the
// true pitch) if the pitch were `offset` Hz of the fundamental off, or its first two
// derivatives in the offset: the meter's onset reader's filter, told the room's walk.
// Unlike the phase the samples are linear in the room's part, so a harmonic the room nearly
// cancels counts for as little as it holds.
RoomWalkFilter RoomLikelihood(const std::vector<std::complex<double>>& z, const std::vector<double>& times, int k,
                              double offset, double tailEnergy, double jitter, bool derivatives)
{
    const double decay = Rt60 / (3.0 * std::log(10.0));
    const auto heard = [&](double t) {
        return t <= RoomPreDelaySeconds ? 0.0 : tailEnergy * (1.0 - std::exp(-2.0 * (t - RoomPreDelaySeconds) / decay));
    };
    const double w = 2.0 * M_PI * k;
    RoomWalkFilter walk(2.0 * jitter, derivatives);  // complex noise; jitter is a quadrature's
    for (std::size_t i = 0; i < z.size(); ++i) {
        const double t = times[i] - times[0];
        const std::complex<double> y = z[i] * std::polar(1.0, -w * offset * t);
        walk.Add(y.real(), y.imag(), -w * t, i ? heard(times[i]) - heard(times[i - 1]) : 0.0);
    }
    return walk;
}

struct FundamentalErrors {
    std::vector<double> estimator;  // Hz, one a room
    std::vector<double> likelihood;  // Hz, one a room
    std::vector<double> bound;  // Hz: as many draws from the spread the Cramér-Rao bound allows
};

// The fundamental's error T seconds after the onset in each of `rooms` rooms. The sound is
// Gaussian about the direct sound, so the Cramér-Rao bound (amplitude known) takes the
// Fisher information of its mean, which is that of the phase model the estimator fits, and
// of its covariance, the room's part turning with the pitch. Over the bound the phase
// estimator loses where the room's part nears the direct sound: it trusts the phase whatever
// the level. The likelihood of the complex sound does not, and comes near the bound.
FundamentalErrors Errors(PipeKind kind, double seconds, double directToReverbDb, int rooms, unsigned seed)
{
    const double tailEnergy = std::pow(10.0, -directToReverbDb / 10.0);
    double power = 0.0;
    for (int k = 1; k <= MaxHarmonic; ++k)
        power += 0.5 * HarmonicAmplitude(kind, k) * HarmonicAmplitude(kind, k);
    const double noise = std::pow(10.0, -SnrDb / 10.0) * power * (1.0 + tailEnergy);  // per sample
    const double block = std::max(GridSeconds, (seconds - FirstSeconds) / double(MaxBlocks));
    const auto perBlock = std::size_t(std::lround(block * Rate));
    std::vector<double> times;
    for (double t = FirstSeconds; t <= seconds + 1e-9; t += block)
        times.push_back(t);

    std::vector<HarmonicFit> fits;
    std::vector<double> jitters;
    double combined = 0.0, boundCombined = 0.0;  // Σ k² / variance
    for (int k = 1; k <= MaxHarmonic; ++k) {
        const double a = HarmonicAmplitude(kind, k);
        if (a <= 0.0)
            continue;
        // Real noise mixed down and averaged over a block, against a phasor of a/2.
        const double jitter = 2.0 * noise / (double(perBlock) * a * a);
        fits.push_back(Fit(k, times, tailEnergy, jitter));
        jitters.push_back(jitter);
        combined += k * k / fits.back().slopeVariance;
        boundCombined += k * k / fits.back().boundVariance;
    }

    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss;
    PipeScene scene;
    scene.sampleRate = Rate;
    scene.rt60 = Rt60;
    scene.directToReverbDb = directToReverbDb;
    FundamentalErrors errors;
    const double boundHz = 1.0 / std::sqrt(boundCombined) / (2.0 * M_PI);
    // The complex samples' noise is drawn apart, so that the other figures stay as they were.
    std::mt19937 sampleRng(seed + 1000u);
    std::normal_distribution<double> sampleGauss;
    for (int r = 0; r < rooms; ++r) {
        const std::vector<double> h = RoomResponse(scene, rng);
        std::vector<std::vector<std::complex<double>>> samples(fits.size());
        double estimate = 0.0;  // Hz of the fundamental
        for (std::size_t f = 0; f < fits.size(); ++f) {
            const HarmonicFit& fit = fits[f];
            // The room's response so far at this harmonic, against the direct sound.
            const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI * BaseHz * fit.k / Rate);
            std::complex<double> at = 1.0, response = h[0];
            std::size_t n = 1;
            double slope = 0.0, last = 0.0, unwrapped = 0.0;
            for (std::size_t i = 0; i < times.size(); ++i) {
                for (const auto upto = std::min(h.size(), std::size_t(times[i] * Rate)); n < upto; ++n) {
                    at *= turn;
                    response += h[n] * at;
                }
                const double quadrature = std::sqrt(jitters[f]);
                samples[f].emplace_back(response.real() + quadrature * sampleGauss(sampleRng),
                                        response.imag() + quadrature * sampleGauss(sampleRng));
                const double phase = std::arg(response);
                unwrapped += i ? std::remainder(phase - last, 2.0 * M_PI) : phase;
                last = phase;
                slope += fit.slopeWeights[i] * (unwrapped + std::sqrt(jitters[f]) * gauss(rng));
            }
            estimate += fit.k * fit.k / fit.slopeVariance * slope / (2.0 * M_PI * fit.k);
        }
        errors.estimator.push_back(estimate / combined);
        errors.bound.push_back(boundHz * gauss(rng));
        // The most likely offset: the best of a grid about the phase estimate, then Newton.
        struct Sum {
            double value = 0.0, slope = 0.0, curvature = 0.0;
        };
        const auto total = [&](double offset, bool derivatives) {
            Sum sum;
            for (std::size_t f = 0; f < fits.size(); ++f) {
                const RoomWalkFilter l =
                    RoomLikelihood(samples[f], times, fits[f].k, offset, tailEnergy, jitters[f], derivatives);
                sum.value += l.LogLikelihood;
                sum.slope += l.Slope;
                sum.curvature += l.Curvature;
            }
            return sum;
        };
        double best = errors.estimator.back(), bestValue = -INFINITY;
        for (int i = -16; i <= 16; ++i) {
            const double offset = errors.estimator.back() + 0.5 * boundHz * i;
            const double value = total(offset, false).value;
            if (value > bestValue) {
                bestValue = value;
                best = offset;
            }
        }
        for (int i = 0; i < 3; ++i) {
            const Sum l = total(best, true);
            if (l.curvature < 0.0)
                best = std::clamp(best - l.slope / l.curvature, best - boundHz, best + boundHz);
        }
        errors.likelihood.push_back(best);
    }
    return errors;
}

}

int main(int argc, char** argv)
{
    int rooms = 400;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rooms") == 0)
            rooms = std::max(1, std::atoi(argv[i + 1]));
    std::printf("What the room and the noise leave to any pitch meter: two estimators told the room's statistics and "
                "the noise (least squares on the phase, the likelihood of the complex sound), and the Cramér-Rao "
                "bound; %d rooms of RT60 %.0f s, noise %.0f dB below, no wind; 95th percentile of the error over the "
                "keys of bench_listen\n",
                rooms, Rt60, SnrDb);
    for (double dr : {6.0, 0.0}) {
        std::printf("\nDirect-to-reverberant %+.0f dB: the phase / the likelihood / the bound.\n"
                    "| pipe | 0.5 s after onset | 2 s after onset |\n|---|---|---|\n",
                    dr);
        for (std::size_t kind = 0; kind < std::size(ListenKinds); ++kind) {
            FundamentalErrors hz[2];
            for (int t = 0; t < 2; ++t)
                hz[t] = Errors(ListenKinds[kind], t ? 2.0 : 0.5, dr, rooms, 17u + unsigned(kind));
            for (const KeyGroup& group : Groups) {
                const auto percentile = [&group](const std::vector<double>& errors) {
                    std::vector<double> cents;
                    for (const ListenKey& key : ListenKeys) {
                        const double f = EqualKeyFrequency(key.key, key.rankFactor);
                        if (group.Holds(f))
                            for (double e : errors)
                                cents.push_back(std::fabs(1200.0 * std::log2(1.0 + e / f)));
                    }
                    return Percentile(cents, 0.95);
                };
                std::printf("| %s, %s | %.3f / %.3f / %.3f cent | %.3f / %.3f / %.3f cent |\n", ListenKindNames[kind],
                            group.name, percentile(hz[0].estimator), percentile(hz[0].likelihood),
                            percentile(hz[0].bound), percentile(hz[1].estimator), percentile(hz[1].likelihood),
                            percentile(hz[1].bound));
            }
            std::fflush(stdout);
        }
    }
}
