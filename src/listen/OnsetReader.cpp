#include "listen/OnsetReader.h"

#include "listen/RoomWalkFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double ShortestBlock = 0.004;  // seconds: whole periods of the fundamental at least this long
// The room the walk's steps fade with. The likelihood depends on it less than on how loud
// the room is, which is found from the sound: a room of RT60 2 s read as 1 s or 4 s moved
// the half-second figures by up to 0.06 cent, and in rooms of 1 s and 5 s read as 2 s flue
// and flute pipes were still read closer than by the line (a reed in the dry room less so).
constexpr double AssumedRt60 = 2.0;
// The pipe's speech, whose own pitch is not yet the pipe's, is left out.
constexpr double Attack = 0.02;  // seconds
constexpr double OnsetShare = 0.25;  // of the present power, where the onset is taken
constexpr double LateSeconds = 0.1;  // the present power is that of the last tenth of a second
constexpr std::size_t FewestBlocks = 4;
// How loud the room is against the direct sound, the likeliest of these (dB, direct sound
// over the whole tail), looked for afresh every tenth reading.
constexpr double QuietestRoom = 15.0, LoudestRoom = -9.0, RoomStep = 3.0;
constexpr int ProfileEvery = 10;
constexpr int Iterations = 3;  // Newton's, from the other reading: the likelihood is smooth near its peak
constexpr double MaxStep = 0.01;  // of the fundamental
// A triangle of two blocks keeps 2/3 of a block's worth of the noise's variance.
constexpr double TriangleNoise = 2.0 / 3.0;
// What a harmonic leaks into its neighbours' triangles, in power against the strongest (a
// pipe half a semitone off, the leak from two harmonics away), counts as noise: with no
// other noise a channel between a stopped flute's harmonics held nothing else, at a frequency
// of its own, and pulled a clean 16' C 30 cents sharp by 2 cents.
constexpr double Leak = 1e-5;

}

OnsetReader::OnsetReader(double sampleRate)
    : Rate(sampleRate),
      Blocks(new double[RingBlocks * 2 * MaxHarmonics]()),
      Fill(new double[RingBlocks]()),
      Power(new double[MaxHarmonics]()),
      Noise(new double[MaxHarmonics]())
{
}

OnsetReader::~OnsetReader()
{
    delete[] Noise;
    delete[] Power;
    delete[] Fill;
    delete[] Blocks;
}

void OnsetReader::Start(double fundamental, int harmonics)
{
    Fundamental = fundamental > 0.0 ? fundamental : 0.0;
    Harmonics = Fundamental > 0.0 ? std::clamp(harmonics, 0, MaxHarmonics) : 0;
    BlockLength = Fundamental > 0.0 ? std::ceil(ShortestBlock * Fundamental) * Rate / Fundamental : 0.0;
    Filled = 0.0;
    Splitting = false;
    Share = 1.0;
    Place = BlockLength > 0.0 ? 0.5 / BlockLength : 0.0;
    HaveLast = false;
    std::fill(std::begin(Harmonic), std::end(Harmonic), Sums());
    SampleCount = 0;
    BlockCount = 0;
    SinceProfile = 0;
}

void OnsetReader::EndBlock()
{
    double* row = Blocks + (BlockCount % RingBlocks) * 2 * MaxHarmonics;
    std::copy(FinishedRe, FinishedRe + Harmonics, row);
    std::copy(FinishedIm, FinishedIm + Harmonics, row + MaxHarmonics);
    ++BlockCount;
    HaveLast = true;
    Filled = 1.0 - Share;
}

OnsetReader::Pass OnsetReader::Likelihood(double offset, double tail, std::size_t first, const bool* counted,
                                          bool derivatives) const
{
    using Complex = std::complex<double>;
    Pass r;
    const double blockSeconds = BlockLength / Rate;
    const double present = Fill[BlockCount - 1 - first];
    for (int j = 0; j < Harmonics; ++j) {
        if (!counted[j])
            continue;
        const double direct = Power[j] / (1.0 + tail * present), noise = Noise[j];
        const double w = 2.0 * M_PI * (j + 1);
        const Complex turn = std::polar(1.0, -w * offset * blockSeconds);
        Complex rotation = 1.0;
        RoomWalkFilter walk(noise, derivatives);
        for (std::size_t b = first; b < BlockCount; ++b, rotation *= turn) {
            const double* block = Block(b);
            const double step = b == first ? 0.0 : direct * tail * (Fill[b - first] - Fill[b - first - 1]);
            const double t = double(b - first) * blockSeconds;
            walk.Add(Complex(block[j], block[MaxHarmonics + j]) * rotation, -w * t, step);
        }
        r.logLikelihood += walk.LogLikelihood;
        r.slope += walk.Slope;
        r.curvature += walk.Curvature;
    }
    return r;
}

double OnsetReader::Offset(double guess, std::size_t withinSamples, const bool* counted, double noiseVariance)
{
    if (BlockLength <= 0.0 || BlockCount < FewestBlocks + 1)
        return guess;
    // Block b is centred b blocks after the start; the first is half a triangle.
    const std::size_t oldest = std::max<std::size_t>(1, BlockCount > RingBlocks ? BlockCount - RingBlocks + 1 : 0);
    const double earliest = SampleCount > withinSamples ? double(SampleCount - withinSamples) : 0.0;
    const std::size_t from = std::max(oldest, std::size_t(std::ceil(earliest / BlockLength)));
    if (BlockCount < from + FewestBlocks)
        return guess;
    const auto power = [&](std::size_t b) {
        const double* block = Block(b);
        double sum = 0.0;
        for (int j = 0; j < Harmonics; ++j)
            if (counted[j])
                sum += block[j] * block[j] + block[MaxHarmonics + j] * block[MaxHarmonics + j];
        return sum;
    };
    const auto lateBlocks = std::max<std::size_t>(1, std::size_t(std::lround(LateSeconds * Rate / BlockLength)));
    const std::size_t late = std::max(from, BlockCount - std::min(BlockCount, lateBlocks));
    // Each harmonic's power over the last tenth of a second, of which the noise is taken below.
    double lateMean = 0.0, strongest = 0.0;
    for (int j = 0; j < Harmonics; ++j) {
        double sum = 0.0;
        for (std::size_t b = late; b < BlockCount; ++b) {
            const double* block = Block(b);
            sum += block[j] * block[j] + block[MaxHarmonics + j] * block[MaxHarmonics + j];
        }
        Power[j] = sum / double(BlockCount - late);
        strongest = std::max(strongest, Power[j]);
        if (counted[j])
            lateMean += Power[j];
    }
    std::size_t onset = from;
    while (onset + 1 < BlockCount && power(onset) < OnsetShare * lateMean)
        ++onset;
    // The sound began about half a block before the first triangle to hold a quarter of it;
    // the triangles used lie wholly after the attack.
    const double onsetAt = (double(onset) - 0.5) * BlockLength;
    const auto first = std::max(onset, std::size_t(std::ceil((onsetAt + Attack * Rate) / BlockLength)) + 1);
    if (BlockCount < first + FewestBlocks)
        return guess;

    const double decay = AssumedRt60 / (3.0 * std::log(10.0));  // of the tail's amplitude, s
    for (std::size_t b = first; b < BlockCount; ++b)
        Fill[b - first] = 1.0 - std::exp(-2.0 * (double(b) * BlockLength - onsetAt) / Rate / decay);
    const double white = TriangleNoise * noiseVariance / BlockLength;
    for (int j = 0; j < Harmonics; ++j) {
        Noise[j] = white + Leak * strongest;
        Power[j] = std::max(Power[j] - Noise[j], Noise[j]);
    }

    if (SinceProfile-- <= 0) {
        SinceProfile = ProfileEvery - 1;
        double best = -INFINITY;
        for (double db = LoudestRoom; db <= QuietestRoom; db += RoomStep) {
            const double tail = std::pow(10.0, -db / 10.0);
            const double l = Likelihood(guess, tail, first, counted, false).logLikelihood;
            if (l > best) {
                best = l;
                Tail = tail;
            }
        }
    }
    double offset = guess;
    for (int i = 0; i < Iterations; ++i) {
        const Pass r = Likelihood(offset, Tail, first, counted, true);
        if (!(r.curvature < 0.0))
            return guess;
        // A step of more than a sixth of a semitone is no step towards the peak.
        offset += std::clamp(-r.slope / r.curvature, -MaxStep * Fundamental, MaxStep * Fundamental);
    }
    return offset;
}
