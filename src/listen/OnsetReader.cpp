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
const double TailDecay = AssumedRt60 / (3.0 * std::log(10.0));  // seconds, of the tail's amplitude
// The pipe's speech, whose own pitch is not yet the pipe's, is left out.
constexpr double Attack = 0.02;  // seconds
constexpr double OnsetShare = 0.25;  // of the present power, where the onset is taken
constexpr double LateSeconds = 0.1;  // the present power is that of the last tenth of a second
// Each harmonic's direct sound is taken from its power over the first triangles after the
// attack, while the room holds least of it: by the present power, a harmonic the room
// happens to swell or cancel there was given a walk that much larger or smaller.
constexpr double EarlySeconds = 0.05;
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
// After a move: the move is looked for this long before it was noticed, the steady sound
// before it taken over this long before that.
constexpr double MoveSearch = 0.12;  // seconds
constexpr double MoveBefore = 0.1;
constexpr std::size_t FewestAfterMove = 2;  // blocks
constexpr int ShiftSteps = 4;  // places of the move tried within each block
// The old tail's power against the harmonic's before the move, dB, the likeliest of these.
constexpr double LeastOldTail = -15.0, MostOldTail = 18.0;
constexpr int MoveProfileEvery = 3;  // readings between looks for the move's moment and the tails
constexpr int FirstIterations = 4, MoveIterations = 2;  // Newton's; later ones start from the last reading
// The likelihood's peak is about 1/(k T) wide for harmonic k heard T seconds after the
// move; its curvature is taken over a small share of that.
constexpr double CurvatureSpan = 0.05;
// The room's tail is not quite the model's (the wind swells it with the pipe, its start is
// late, it turns within a block): a small share of each harmonic's power counts as noise.
// Without it a harmonic whose direct sound the room all but cancels leant on the model
// hardest and pulled the reading back towards the old pitch.
constexpr double Unmodelled = 3e-3;
constexpr double MoveEvidence = 10.0;  // log-likelihood the move must gain over staying put
constexpr double Overshoot = 3e-4;  // of the fundamental: half a cent
constexpr double Knock = 30.0;  // a block this many times the variance expected is not the pipe's

}

OnsetReader::OnsetReader(double sampleRate)
    : Rate(sampleRate),
      Blocks(new double[RingBlocks * 2 * MaxHarmonics]()),
      Fill(new double[RingBlocks]()),
      Power(new double[MaxHarmonics]()),
      Noise(new double[MaxHarmonics]()),
      MovePrefix(new double[RingBlocks * 3 * MaxHarmonics]())
{
}

OnsetReader::~OnsetReader()
{
    delete[] MovePrefix;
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
    for (double* sums : {SumRe, SumIm, RampRe, RampIm, LastRampRe, LastRampIm})
        std::fill(sums, sums + MaxHarmonics, 0.0);
    SampleCount = 0;
    BlockCount = 0;
    SinceProfile = 0;
    Reading = NAN;
    MoveKnown = false;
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

void OnsetReader::TakeNoise(double noiseVariance, double strongest, double unmodelled)
{
    const double white = TriangleNoise * noiseVariance / BlockLength;
    for (int j = 0; j < Harmonics; ++j) {
        Noise[j] = white + Leak * strongest + unmodelled * Power[j];
        Power[j] = std::max(Power[j] - Noise[j], Noise[j]);
    }
}

OnsetReader::Pass OnsetReader::Likelihood(double offset, double tail, std::size_t first, const bool* counted,
                                          bool derivatives) const
{
    using Complex = std::complex<double>;
    Pass r;
    const double blockSeconds = BlockLength / Rate;
    for (int j = 0; j < Harmonics; ++j) {
        if (!counted[j])
            continue;
        const double direct = Power[j] / (1.0 + tail * EarlyFill), noise = Noise[j];
        const double w = 2.0 * M_PI * (j + 1);
        const Complex turn = std::polar(1.0, -w * offset * blockSeconds);
        Complex rotation = 1.0;
        RoomWalkFilter walk(noise, derivatives);
        for (std::size_t b = first; b < BlockCount; ++b, rotation *= turn) {
            const double* block = Block(b);
            const double step = b == first ? 0.0 : direct * tail * (Fill[b - first] - Fill[b - first - 1]);
            const double t = double(b - first) * blockSeconds;
            const Complex y = Complex(block[j], block[MaxHarmonics + j]) * rotation;
            walk.Add(y.real(), y.imag(), -w * t, step);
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
    const auto blockPower = [&](std::size_t b, int j) {
        const double* block = Block(b);
        return block[j] * block[j] + block[MaxHarmonics + j] * block[MaxHarmonics + j];
    };
    const auto power = [&](std::size_t b) {
        double sum = 0.0;
        for (int j = 0; j < Harmonics; ++j)
            if (counted[j])
                sum += blockPower(b, j);
        return sum;
    };
    const auto blocksOf = [&](double seconds) {
        return std::max<std::size_t>(1, std::size_t(std::lround(seconds * Rate / BlockLength)));
    };
    const auto meanPower = [&](int j, std::size_t begin, std::size_t end) {
        double sum = 0.0;
        for (std::size_t b = begin; b < end; ++b)
            sum += blockPower(b, j);
        return sum / double(end - begin);
    };
    const std::size_t late = std::max(from, BlockCount - std::min(BlockCount, blocksOf(LateSeconds)));
    // Each harmonic's power over the last tenth of a second, by which the onset and the leak are found.
    double lateMean = 0.0, strongest = 0.0;
    for (int j = 0; j < Harmonics; ++j) {
        const double p = meanPower(j, late, BlockCount);
        strongest = std::max(strongest, p);
        if (counted[j])
            lateMean += p;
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

    for (std::size_t b = first; b < BlockCount; ++b)
        Fill[b - first] = 1.0 - std::exp(-2.0 * (double(b) * BlockLength - onsetAt) / Rate / TailDecay);
    const std::size_t early = std::min(BlockCount - first, blocksOf(EarlySeconds));
    EarlyFill = 0.0;
    for (std::size_t b = first; b < first + early; ++b)
        EarlyFill += Fill[b - first] / double(early);
    for (int j = 0; j < Harmonics; ++j)
        Power[j] = meanPower(j, first, first + early);
    TakeNoise(noiseVariance, strongest, 0.0);
    // The likelihood weighs each harmonic by its own noise, so every one counts, also those
    // the line leaves out as too weak: the open flue's and stopped flute's upper harmonics,
    // and one the room had all but cancelled when the line last looked. Only a channel with
    // neither sound nor noise, whose walk would have no scale, is left out.
    bool heard[MaxHarmonics] = {};
    for (int j = 0; j < Harmonics; ++j)
        heard[j] = Power[j] > 0.0;

    if (SinceProfile-- <= 0) {
        SinceProfile = ProfileEvery - 1;
        double best = -INFINITY;
        for (double db = LoudestRoom; db <= QuietestRoom; db += RoomStep) {
            const double tail = std::pow(10.0, -db / 10.0);
            const double l = Likelihood(guess, tail, first, heard, false).logLikelihood;
            if (l > best) {
                best = l;
                Tail = tail;
            }
        }
    }
    // The likelihood's peak narrows as the pipe is heard longer, the more the higher the
    // harmonics, and the line's reading may lie outside it (at 16' C further from the pipe):
    // once this reader has followed the peak from the same onset, it starts from there.
    double offset = std::isfinite(Reading) && ReadingFirst == first ? Reading : guess;
    for (int i = 0; i < Iterations; ++i) {
        const Pass r = Likelihood(offset, Tail, first, heard, true);
        if (!(r.curvature < 0.0)) {
            Reading = NAN;
            return guess;
        }
        // A step of more than a sixth of a semitone is no step towards the peak.
        offset += std::clamp(-r.slope / r.curvature, -MaxStep * Fundamental, MaxStep * Fundamental);
    }
    Reading = offset;
    ReadingFirst = first;
    return offset;
}

void OnsetReader::Moved(double before)
{
    MoveKnown = BlockLength > 0.0;
    Before = before;
    MovedAt = SampleCount;
    MoveOffset = NAN;
    SinceMoveProfile = 0;
    std::fill(std::begin(MoveTails), std::end(MoveTails), 0.25);
}

double OnsetReader::SinceMoved() const
{
    return MoveKnown ? double(SampleCount - MovedAt) / Rate : INFINITY;
}

double OnsetReader::MoveLikelihood(double offset, std::size_t at, double shift, const double* tails,
                                   const bool* counted, double* each) const
{
    using Complex = std::complex<double>;
    const double blockSeconds = BlockLength / Rate;
    // To the first block wholly after the move, and from block to block after it.
    const double first = 1.0 - shift;
    const double firstFade = std::exp(-2.0 * first * blockSeconds / TailDecay);
    const double blockFade = std::exp(-2.0 * blockSeconds / TailDecay);
    const std::size_t n = at - MoveFrom + 1;
    const double* prefix = MovePrefix + (at - MoveFrom) * 3 * MaxHarmonics;
    double l = 0.0;
    for (int j = 0; j < Harmonics; ++j) {
        if (!counted[j])
            continue;
        const double w = 2.0 * M_PI * (j + 1), noise = Noise[j];
        // Before the move: one constant sound under the noise, its level left free.
        const Complex sum(prefix[j], prefix[MaxHarmonics + j]);
        const Complex mean = sum / double(n);
        const double scatter = std::max(0.0, prefix[2 * MaxHarmonics + j] - double(n) * std::norm(mean));
        double lj = -scatter / noise - double(n - 1) * std::log(noise) - std::log(double(n));
        // From the move on, in the frame of the new pitch from the move's moment: the part
        // already at the new pitch (the direct sound and the taps the new sound has reached)
        // plus the old tail, which turns against it and fades.
        const double t = (double(at) + shift) * blockSeconds;
        Complex a = mean * std::polar(1.0, w * Before * t), b = 0.0;
        const double v0 = tails[j] * Power[j];
        double p11 = v0 + noise / double(n), p22 = v0;
        Complex p12 = -v0;
        const Complex turn = std::polar(1.0, -w * offset * blockSeconds);
        const Complex apart = std::polar(1.0, -w * (offset - Before) * blockSeconds);
        Complex rotation = std::polar(1.0, -w * offset * first * blockSeconds), r = 1.0;
        const Complex firstApart = std::polar(1.0, -w * (offset - Before) * first * blockSeconds);
        const Complex halfApart = std::sqrt(apart), firstHalfApart = std::sqrt(firstApart);
        double remaining = v0;  // the old tail's variance
        for (std::size_t blk = at + 1; blk < BlockCount; ++blk, rotation *= turn) {
            // The taps reached since the block before leave the old tail for the new pitch.
            const bool firstBlock = blk == at + 1;
            const double fade = firstBlock ? firstFade : blockFade;
            const Complex step = firstBlock ? firstApart : apart;
            const Complex middle = r * (firstBlock ? firstHalfApart : halfApart);
            remaining *= fade;
            const double q = remaining * (1.0 - fade);
            const Complex c = middle * (1.0 - fade);
            a += c * b;
            b *= fade;
            const double n11 = p11 + std::norm(c) * p22 + 2.0 * std::real(std::conj(c) * p12) + q;
            const Complex n12 = fade * p12 + c * fade * p22 - middle * q;
            p22 = fade * fade * p22 + q;
            p11 = n11;
            p12 = n12;
            r *= step;

            const double* block = Block(blk);
            const Complex y = Complex(block[j], block[MaxHarmonics + j]) * rotation;
            const Complex v = y - (a + r * b);
            const double f = p11 + p22 + 2.0 * std::real(std::conj(r) * p12) + noise;
            // A knock on the case, all harmonics at once, is no part of the pipe's sound: its
            // blocks are left out, at a cost that keeps the likelihoods of all pitches comparable.
            if (std::norm(v) > Knock * f) {
                lj -= Knock + std::log(f);
                continue;
            }
            const Complex k1 = (p11 + std::conj(r) * p12) / f, k2 = (std::conj(p12) + std::conj(r) * p22) / f;
            a += k1 * v;
            b += k2 * v;
            p11 -= std::norm(k1) * f;
            p22 -= std::norm(k2) * f;
            p12 -= k1 * std::conj(k2) * f;
            lj -= std::norm(v) / f + std::log(f);
        }
        if (each)
            each[j] = lj;
        l += lj;
    }
    return l;
}

double OnsetReader::AfterMove(double guess, const bool* counted, double noiseVariance)
{
    if (!MoveKnown)
        return guess;
    const double blockSeconds = BlockLength / Rate;
    const auto noticed = std::size_t(double(MovedAt) / BlockLength);
    const auto search = std::size_t(std::ceil(MoveSearch / blockSeconds));
    const auto before = std::max(FewestBlocks, std::size_t(std::ceil(MoveBefore / blockSeconds)));
    const std::size_t oldest = std::max<std::size_t>(1, BlockCount > RingBlocks ? BlockCount - RingBlocks + 1 : 0);
    if (noticed < oldest + before + search || BlockCount < noticed + FewestAfterMove)
        return guess;
    const std::size_t lo = noticed - search, hi = std::min(noticed, BlockCount - 1 - FewestAfterMove);
    MoveFrom = lo - before;

    int highest = 0;
    for (int j = 0; j < Harmonics; ++j)
        if (counted[j])
            highest = j + 1;
    if (highest == 0)
        return guess;
    // Each harmonic turned back by the pitch before the move, summed from MoveFrom.
    const double w0 = 2.0 * M_PI * Before * blockSeconds;
    double sums[3 * MaxHarmonics] = {};
    for (std::size_t b = MoveFrom; b <= hi; ++b) {
        const double* block = Block(b);
        double* row = MovePrefix + (b - MoveFrom) * 3 * MaxHarmonics;
        for (int j = 0; j < Harmonics; ++j) {
            const std::complex<double> y =
                std::complex<double>(block[j], block[MaxHarmonics + j]) * std::polar(1.0, -w0 * (j + 1) * double(b));
            sums[j] += y.real();
            sums[MaxHarmonics + j] += y.imag();
            sums[2 * MaxHarmonics + j] += std::norm(y);
            row[j] = sums[j];
            row[MaxHarmonics + j] = sums[MaxHarmonics + j];
            row[2 * MaxHarmonics + j] = sums[2 * MaxHarmonics + j];
        }
    }
    // The sound before the move, from the blocks surely before it.
    const double* steady = MovePrefix + (lo - 1 - MoveFrom) * 3 * MaxHarmonics;
    double strongest = 0.0;
    for (int j = 0; j < Harmonics; ++j) {
        Power[j] = steady[2 * MaxHarmonics + j] / double(lo - MoveFrom);
        strongest = std::max(strongest, Power[j]);
    }
    TakeNoise(noiseVariance, strongest, Unmodelled);

    MoveBlock = std::clamp(MoveBlock, lo, hi);
    const bool first = !std::isfinite(MoveOffset);
    double offset = first ? guess : MoveOffset;
    const bool profile = SinceMoveProfile-- <= 0;
    if (profile) {
        SinceMoveProfile = MoveProfileEvery - 1;
        if (!first && MoveLikelihood(guess, MoveBlock, MoveShift, MoveTails, counted) >
                          MoveLikelihood(offset, MoveBlock, MoveShift, MoveTails, counted))
            offset = guess;
        // The moment of the move, everywhere it may lie at first, near where it was found later.
        const std::size_t from = first ? lo : std::max(lo, MoveBlock - std::min(MoveBlock, std::size_t(1)));
        const std::size_t to = first ? hi : std::min(hi, MoveBlock + 1);
        double best = -INFINITY;
        for (std::size_t at = from; at <= to; ++at)
            for (int i = 0; i < ShiftSteps; ++i) {
                const double shift = (double(i) + 0.5) / ShiftSteps - 0.5;
                const double l = MoveLikelihood(offset, at, shift, MoveTails, counted);
                if (l > best) {
                    best = l;
                    MoveBlock = at;
                    MoveShift = shift;
                }
            }
        // Each harmonic's old tail on its own: the room may have all but cancelled a
        // harmonic's direct sound before the move, and then holds most of what was heard.
        double bestEach[MaxHarmonics], each[MaxHarmonics], tails[MaxHarmonics];
        std::fill(bestEach, bestEach + MaxHarmonics, -INFINITY);
        for (double db = LeastOldTail; db <= MostOldTail; db += RoomStep) {
            std::fill(tails, tails + MaxHarmonics, std::pow(10.0, db / 10.0));
            MoveLikelihood(offset, MoveBlock, MoveShift, tails, counted, each);
            for (int j = 0; j < Harmonics; ++j)
                if (counted[j] && each[j] > bestEach[j]) {
                    bestEach[j] = each[j];
                    MoveTails[j] = tails[j];
                }
        }
    }
    const double heard = double(BlockCount - 1 - MoveBlock) * blockSeconds;
    const double h = CurvatureSpan / (highest * heard);
    double l0 = 0.0;
    for (int i = 0; i < (first ? FirstIterations : MoveIterations); ++i) {
        l0 = MoveLikelihood(offset, MoveBlock, MoveShift, MoveTails, counted);
        const double up = MoveLikelihood(offset + h, MoveBlock, MoveShift, MoveTails, counted);
        const double down = MoveLikelihood(offset - h, MoveBlock, MoveShift, MoveTails, counted);
        const double slope = (up - down) / (2.0 * h), curvature = (up - 2.0 * l0 + down) / (h * h);
        const double limit = MaxStep * Fundamental;
        const double step =
            curvature < 0.0 ? std::clamp(-slope / curvature, -limit, limit) : (slope > 0.0 ? 4.0 * h : -4.0 * h);
        offset += step;
    }
    MoveOffset = offset;
    // A restart of the line may come of the room's ringing alone, with no move: then no
    // moved pitch explains the sound much better than the old one, and with few blocks after
    // the supposed move any pitch would do. Judged as the moment is looked for.
    if (profile)
        MoveSupported = l0 - MoveLikelihood(Before, MoveBlock, MoveShift, MoveTails, counted) >= MoveEvidence;
    if (!MoveSupported)
        return guess;
    // The room holds the other reading back towards the old pitch, never beyond the new one
    // by much more than it has moved: what lies further (a knock on the case mistaken for the
    // move, say) is no reading of the pipe.
    const double reach = std::fabs(guess - Before) + Overshoot * Fundamental;
    return std::clamp(offset, guess - reach, guess + reach);
}
