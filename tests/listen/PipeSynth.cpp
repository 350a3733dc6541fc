#include "PipeSynth.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <random>

double HarmonicAmplitude(PipeKind kind, int k)
{
    switch (kind) {
    case PipeKind::Principal: return std::pow(0.5, k - 1);
    case PipeKind::StoppedFlute: return k % 2 ? std::pow(0.3, (k - 1) / 2) : 0.0;
    case PipeKind::Reed:
        if (k == 1)
            return 0.2;
        if (k <= 10)
            return std::pow(0.9, k - 2);
        return std::pow(0.9, 8) * std::pow(0.4, k - 10);
    }
    return 0.0;
}

namespace {

void AddVoice(std::vector<double>& out, const PipeScene& s, const PipeVoice& v, std::mt19937& rng, double start)
{
    constexpr int MaxHarmonic = 24;
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    double phase[MaxHarmonic + 1], amplitude[MaxHarmonic + 1];
    for (int k = 0; k <= MaxHarmonic; ++k) {
        phase[k] = angle(rng);
        amplitude[k] = k ? HarmonicAmplitude(v.kind, k) : 0.0;
    }
    const double wobblePhase1 = angle(rng), wobblePhase2 = angle(rng);
    const double top = std::max(v.frequency, v.changeAt >= 0.0 ? v.frequencyAfter : 0.0);
    const double fs = s.sampleRate;
    const double attack = 0.02 * fs;
    // Phase of the fundamental in turns, kept exact over a long tone.
    double turns = 0.0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / fs - start;  // seconds since the pipe speaks, or since the output starts
        if (t + s.soundingBefore < 0.0)
            continue;
        const double moved = v.changeAt >= 0.0 ? t + s.silenceBefore - v.changeAt : -1.0;
        const double f = moved < 0.0 ? v.frequency
                         : moved >= v.changeSeconds
                             ? v.frequencyAfter
                             : v.frequency + moved / v.changeSeconds * (v.frequencyAfter - v.frequency);
        const double since = (t + s.soundingBefore) * fs;
        double env = since < attack ? 0.5 - 0.5 * std::cos(M_PI * since / attack) : 1.0;
        env *= 1.0 + s.wobble * std::sin(2.0 * M_PI * 2.3 * t + wobblePhase1) +
               0.5 * s.wobble * std::sin(2.0 * M_PI * 0.7 * t + wobblePhase2);
        double x = 0.0;
        const double frac = turns - std::floor(turns);
        for (int k = 1; k <= MaxHarmonic && k * top < 0.45 * fs; ++k) {
            if (amplitude[k] > 0.0)
                x += amplitude[k] * std::sin(2.0 * M_PI * k * frac + phase[k]);
        }
        out[n] += v.amplitude * env * x;
        turns += f / fs;
    }
}

}

std::mutex& FftwPlanner()
{
    static std::mutex m;
    return m;
}

std::vector<double> RoomResponse(const PipeScene& s, std::mt19937& rng)
{
    const auto length = std::size_t(1.2 * s.rt60 * s.sampleRate);
    std::vector<double> h(length, 0.0);
    std::normal_distribution<double> gauss;
    const auto delay = std::size_t(RoomPreDelaySeconds * s.sampleRate);
    double tail = 0.0;
    for (std::size_t n = delay; n < length; ++n) {
        h[n] = gauss(rng) * std::exp(-6.9078 * double(n) / (s.rt60 * s.sampleRate));
        tail += h[n] * h[n];
    }
    const double g = std::sqrt(std::pow(10.0, -s.directToReverbDb / 10.0) / tail);
    for (std::size_t n = delay; n < length; ++n)
        h[n] *= g;
    h[0] = 1.0;
    return h;
}

namespace {

std::vector<double> Convolve(const std::vector<double>& x, const std::vector<double>& h)
{
    std::size_t n = 1;
    while (n < x.size() + h.size())
        n *= 2;
    std::vector<double> a(n, 0.0), b(n, 0.0);
    std::vector<std::complex<double>> fa(n / 2 + 1), fb(n / 2 + 1);
    std::copy(x.begin(), x.end(), a.begin());
    std::copy(h.begin(), h.end(), b.begin());
    auto* ca = reinterpret_cast<fftw_complex*>(fa.data());
    auto* cb = reinterpret_cast<fftw_complex*>(fb.data());
    fftw_plan pa = nullptr, pb = nullptr, back = nullptr;
    {
        // FFTW's planner is not thread-safe; the benchmarks render on several threads.
        const std::lock_guard<std::mutex> lock(FftwPlanner());
        pa = fftw_plan_dft_r2c_1d(int(n), a.data(), ca, FFTW_ESTIMATE);
        pb = fftw_plan_dft_r2c_1d(int(n), b.data(), cb, FFTW_ESTIMATE);
        back = fftw_plan_dft_c2r_1d(int(n), ca, a.data(), FFTW_ESTIMATE);
    }
    fftw_execute(pa);
    fftw_execute(pb);
    for (std::size_t i = 0; i < fa.size(); ++i)
        fa[i] *= fb[i] / double(n);
    fftw_execute(back);
    {
        const std::lock_guard<std::mutex> lock(FftwPlanner());
        fftw_destroy_plan(pa);
        fftw_destroy_plan(pb);
        fftw_destroy_plan(back);
    }
    a.resize(x.size());
    return a;
}

}

std::vector<float> RenderPipes(const PipeScene& s)
{
    std::mt19937 rng(s.seed);
    const double lead = s.room ? std::max(s.soundingBefore, 0.0) : 0.0;
    const auto leadSamples = std::size_t(lead * s.sampleRate);
    const auto count = std::size_t(s.seconds * s.sampleRate);
    // Rendered from `lead` seconds early so the room is full when the output starts.
    std::vector<double> dry(leadSamples + count, 0.0);
    const double start = lead + s.silenceBefore;
    for (const PipeVoice& v : s.voices)
        AddVoice(dry, s, v, rng, start);
    std::vector<double> wet = s.room ? Convolve(dry, RoomResponse(s, rng)) : dry;
    wet.erase(wet.begin(), wet.begin() + std::ptrdiff_t(leadSamples));

    const auto from = std::min(count, std::size_t((s.silenceBefore + 0.05) * s.sampleRate));
    double energy = 0.0;
    for (std::size_t n = from; n < count; ++n)
        energy += wet[n] * wet[n];
    const double rms = count > from ? std::sqrt(energy / double(count - from)) : 0.0;
    const double gain = rms > 0.0 ? s.level / rms : 0.0;
    const double noiseRms = s.level * std::pow(10.0, -s.snrDb / 20.0);
    std::normal_distribution<double> noise(0.0, noiseRms);
    std::vector<double> added(count);
    for (double& x : added)
        x = noise(rng);
    if (s.noiseCorner > 0.0) {
        const double a = 1.0 - std::exp(-2.0 * M_PI * s.noiseCorner / s.sampleRate);
        double y1 = 0.0, y2 = 0.0, power = 0.0;
        for (double& x : added) {
            y1 += a * (x - y1);
            y2 += a * (y1 - y2);
            x = y2;
            power += x * x;
        }
        const double g = power > 0.0 ? noiseRms / std::sqrt(power / double(count)) : 0.0;
        for (double& x : added)
            x *= g;
    }
    std::vector<float> out(count);
    for (std::size_t n = 0; n < count; ++n)
        out[n] = float(gain * wet[n] + added[n]);
    return out;
}

double EqualKeyFrequency(int key, double rankFactor)
{
    return 440.0 * rankFactor / 2.0 * std::exp2((key - 33) / 12.0);
}

double WithCents(double f, double cents)
{
    return f * std::exp2(cents / 1200.0);
}
