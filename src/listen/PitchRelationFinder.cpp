#include "listen/PitchRelationFinder.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

const PitchRelationFinder::Relation PitchRelationFinder::Relations[RelationCount] = {
    {2, 0, 4.0}, {0, 1, 3.0}, {1, 0, 2.0}, {0, 0, 1.0}, {-1, 0, 0.5}, {0, -1, 1.0 / 3.0}, {-2, 0, 0.25},
};

namespace {

// A pipe may sound up to half a semitone (50 cents) from the relation's frequency;
// further off it is nearer a neighbouring key.
constexpr double MaxOffset = 0.0293;
// Share of the harmonic energy a higher fundamental may leave unexplained and still be chosen.
constexpr double Unexplained = 0.05;
constexpr double LowestFrequency = 20.0;
// The relations are compared up to this multiple of the target: a reed two octaves up keeps
// its strong harmonics up to its 10th. With the band ending at 16 times the target, such a
// reed above a low key had only its weak fundamental and three harmonics in it, and the
// comb of a twelfth below, reaching its 4th at the band's edge, held as much.
constexpr double BandTop = 32.0;
// A relation below the target is chosen only if its own harmonics stand out as lines by
// this much against the bins between them. Under a blower's rumble, which the comb of a
// relation below catches better than the pipe's own, those bins hold noise alike (0.5-4,
// rarely more); a pipe truly below puts lines there (over 14 once its onset has passed).
constexpr double MinOwnLineContrast = 8.0;
// Between the harmonics of the chosen relation only lines count against it, not the noise
// under them: a bin counts with what it holds above this many times the noise floor there.
constexpr double LineFloor = 3.0;
// A relation above the target is not chosen while lines on the target's other harmonics hold
// this share of its comb's energy. A stopped flute whose fundamental the room all but cancels
// sounds much like a pipe a twelfth up, yet keeps its 5th and 7th harmonics 15-30 dB down,
// where such a pipe leaves only noise.
constexpr double MissedLineShare = 0.003;

// The bin nearest a frequency of x bins (x >= 0), as std::lround has it: its call cost a
// fifth of the combs.
long NearestBin(double x)
{
    const auto whole = long(x);
    return x - double(whole) >= 0.5 ? whole + 1 : whole;
}

}

PitchRelationFinder::PitchRelationFinder(double sampleRate) : Rate(sampleRate)
{
    // About 0.17 s: resolves the harmonics of a 16' C, and is short enough to follow a new pipe.
    FrameSize = 1;
    while (FrameSize < std::size_t(0.17 * sampleRate))
        FrameSize *= 2;
    Hop = FrameSize / 4;
    Ring = static_cast<float*>(fftw_malloc(sizeof(float) * FrameSize));
    Window = static_cast<double*>(fftw_malloc(sizeof(double) * FrameSize));
    In = static_cast<double*>(fftw_malloc(sizeof(double) * FrameSize));
    Power = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 1)));
    Sorted = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 1)));
    BandFloor = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 1)));
    PowerSum = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 2)));
    FloorSum = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 2)));
    BandExcess = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 1)));
    FlatExcess = static_cast<double*>(fftw_malloc(sizeof(double) * (FrameSize / 2 + 1)));
    auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (FrameSize / 2 + 1)));
    Out = out;
    Plan = fftw_plan_dft_r2c_1d(int(FrameSize), In, out, FFTW_ESTIMATE);
    for (std::size_t i = 0; i < FrameSize; ++i)
        Window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(FrameSize));
    SetTarget(0.0);
}

PitchRelationFinder::~PitchRelationFinder()
{
    fftw_destroy_plan(static_cast<fftw_plan>(Plan));
    fftw_free(Out);
    fftw_free(FlatExcess);
    fftw_free(BandExcess);
    fftw_free(FloorSum);
    fftw_free(PowerSum);
    fftw_free(BandFloor);
    fftw_free(Sorted);
    fftw_free(Power);
    fftw_free(In);
    fftw_free(Window);
    fftw_free(Ring);
}

void PitchRelationFinder::SetTarget(double hz)
{
    Target = hz;
    std::fill(Ring, Ring + FrameSize, 0.0f);
    RingPos = 0;
    SinceFrame = 0;
    Chosen = Unison;
    TonalityValue = 0.0;
    NoiseVarianceValue = 0.0;
    ExplainedValue = 0.0;
}

int PitchRelationFinder::OwnMultiple(int index)
{
    const double ratio = Relations[index].ratio;
    int least = 1;
    for (int r = 0; ratio < 1.0 && r < RelationCount; ++r) {
        const double m = Relations[r].ratio / ratio;
        if (m > 1.5 && std::fabs(m - std::round(m)) < 1e-9 && (least == 1 || m < least))
            least = int(std::lround(m));
    }
    return least;
}

// Energy in windows of ±2 bins around the harmonics of fundamental × (1 + offset),
// less the noise floor's share of those bins, with the offset that catches the most;
// no bin is counted twice.
double PitchRelationFinder::CombEnergy(double fundamental, double fMax, bool underBandFloor, double floor) const
{
    const double bin = Rate / double(FrameSize);
    const double step = 0.5 * bin / fMax;
    double best = -INFINITY;
    if (fundamental * (1.0 - MaxOffset) > 6.0 * bin) {
        // The nearest bins of harmonics more than six bins apart lie five or more apart: no
        // two windows share a bin, and each window's sum is one made for the whole frame.
        const double* excess = underBandFloor ? BandExcess : FlatExcess;
        for (double offset = -MaxOffset; offset <= MaxOffset + 1e-12; offset += step) {
            const double f = fundamental * (1.0 + offset);
            double e = 0.0;
            for (int k = 1; k * f <= fMax; ++k)
                e += excess[NearestBin(k * f / bin)];
            best = std::max(best, e);
        }
        return best;
    }
    for (double offset = -MaxOffset; offset <= MaxOffset + 1e-12; offset += step) {
        const double f = fundamental * (1.0 + offset);
        double e = 0.0;
        long last = -1;
        for (int k = 1; k * f <= fMax; ++k) {
            const long b = NearestBin(k * f / bin);
            const long from = std::max(b - 2, last + 1), to = b + 3;
            e += PowerSum[to] - PowerSum[from] -
                 (underBandFloor ? FloorSum[to] - FloorSum[from] : floor * double(to - from));
            last = b + 2;
        }
        best = std::max(best, e);
    }
    return best;
}

double PitchRelationFinder::LineFundamental(double fundamental, double fMax) const
{
    // The comb's windows of five bins leave its offset loose where the harmonics lie a few
    // bins apart; single bins, in quarter-bin steps at fMax, find the lines.
    const double bin = Rate / double(FrameSize);
    const double step = 0.25 * bin / fMax;
    double best = -1.0, found = fundamental;
    for (double offset = -MaxOffset; offset <= MaxOffset + 1e-12; offset += step) {
        const double f = fundamental * (1.0 + offset);
        double e = 0.0;
        for (int k = 1; k * f <= fMax; ++k)
            e += Power[NearestBin(k * f / bin)];
        if (e > best) {
            best = e;
            found = f;
        }
    }
    return found;
}

double PitchRelationFinder::OwnLineContrast(int index, double fMax) const
{
    const double bin = Rate / double(FrameSize);
    const double f = LineFundamental(Relations[index].ratio * Target, fMax);
    const int multiple = OwnMultiple(index);
    // The Hann window leaves a line some 30 dB weaker 1.86 bins off, where the midway bins
    // of the densest comb (a twelfth below 8' C, 3.7 bins apart) lie.
    double lines = 0.0, between = 0.0;
    for (int k = 1; (k + 0.5) * f <= fMax; ++k) {
        if (k % multiple == 0)
            continue;
        lines += Power[NearestBin(k * f / bin)];
        between += 0.5 * (Power[NearestBin((k - 0.5) * f / bin)] + Power[NearestBin((k + 0.5) * f / bin)]);
    }
    return between > 0.0 ? lines / between : INFINITY;
}

double PitchRelationFinder::LineExcess(long j, double floor) const
{
    return std::max(0.0, Power[j] - LineFloor * std::max(floor, BandFloor[j]));
}

double PitchRelationFinder::MissedTargetLines(int index, double fMax, double floor) const
{
    const double bin = Rate / double(FrameSize);
    const double ratio = Relations[index].ratio;
    // The target's harmonics where the relation's lines lie, not where the key alone would put them.
    const double f = LineFundamental(ratio * Target, fMax) / ratio;
    const auto multiple = int(std::lround(ratio));
    double lines = 0.0, peaks = 0.0, between = 0.0;
    for (int k = 1; (k + 0.5) * f <= fMax; ++k) {
        if (k % multiple == 0)
            continue;
        const long b = NearestBin(k * f / bin);
        if (b < 2)
            continue;
        for (long j = b - 2; j <= b + 2; ++j)
            lines += LineExcess(j, floor);
        peaks += std::max({Power[b - 1], Power[b], Power[b + 1]});
        between += 0.5 * (Power[NearestBin((k - 0.5) * f / bin)] + Power[NearestBin((k + 0.5) * f / bin)]);
    }
    // What a pipe's onset splashes about its lines rings on in the room, strongest nearest
    // them: as strong midway between the target's harmonics as on them.
    return peaks >= MinOwnLineContrast * between ? lines : 0.0;
}

double PitchRelationFinder::LinesBetween(double fundamental, double fMax, std::size_t lo, double floor) const
{
    const double bin = Rate / double(FrameSize);
    double lines = 0.0;
    long from = long(lo);
    // Up to the comb's reach, two bins past its last harmonic.
    const long end = std::lround(fMax / bin) + 2;
    for (int k = 1; from <= end; ++k) {
        const long b = NearestBin(k * fundamental / bin);
        for (long j = from; j < std::min(b - 2, end + 1); ++j)
            lines += LineExcess(j, floor);
        from = std::max(from, b + 3);
    }
    return lines;
}

double PitchRelationFinder::QuietFloor(std::size_t from, std::size_t to)
{
    const std::size_t n = to - from, quarter = n / 4;
    std::copy(Power + from, Power + to, Sorted);
    std::nth_element(Sorted, Sorted + quarter, Sorted + n);
    return Sorted[quarter] / std::log(4.0 / 3.0);
}

void PitchRelationFinder::FindBandFloor(std::size_t lo, std::size_t hi)
{
    constexpr std::size_t MinBins = 16;
    double lastCentre = -1.0, lastFloor = 0.0;
    for (std::size_t start = lo; start <= hi;) {
        std::size_t end = std::max(start + MinBins, std::size_t(double(start) * M_SQRT2));
        if (end + MinBins > hi + 1)
            end = hi + 1;
        const double floor = QuietFloor(start, end);
        // Joined linearly between the half octaves' centres, level beyond the outer ones.
        const double centre = 0.5 * double(start + end - 1);
        for (auto b = std::size_t(std::max(0.0, std::floor(lastCentre) + 1.0)); double(b) <= centre; ++b)
            BandFloor[b] = lastCentre < 0.0
                               ? floor
                               : lastFloor + (floor - lastFloor) * (double(b) - lastCentre) / (centre - lastCentre);
        lastCentre = centre;
        lastFloor = floor;
        start = end;
    }
    for (auto b = std::size_t(std::floor(lastCentre) + 1.0); b <= FrameSize / 2; ++b)
        BandFloor[b] = lastFloor;
}

void PitchRelationFinder::Analyse()
{
    for (std::size_t i = 0; i < FrameSize; ++i)
        In[i] = double(Ring[(RingPos + i) & (FrameSize - 1)]) * Window[i];
    fftw_execute(static_cast<fftw_plan>(Plan));
    const auto* out = static_cast<const fftw_complex*>(Out);
    const std::size_t bins = FrameSize / 2 + 1;
    for (std::size_t b = 0; b < bins; ++b)
        Power[b] = out[b][0] * out[b][0] + out[b][1] * out[b][1];

    const double bin = Rate / double(FrameSize);
    const double top = 0.45 * Rate;
    const std::size_t lo = std::size_t(std::ceil(LowestFrequency / bin));
    const std::size_t hi = std::min(bins - 3, std::size_t(top / bin));
    double total = 0.0;
    for (std::size_t b = lo; b <= hi; ++b)
        total += Power[b];
    if (Target <= 0.0 || total <= 0.0) {
        TonalityValue = ExplainedValue = 0.0;
        return;
    }
    // The noise floor per bin, from the quietest quarter of the band: a denser comb catches
    // more noise, and in loud noise that alone made the octave below look as good as the
    // pipe itself.
    const double floor = QuietFloor(lo, hi + 1);
    NoiseVarianceValue = floor / (0.375 * double(FrameSize));  // the Hann window's sum of squares

    // The relations are compared above the noise where it lies: under a blower's rumble the
    // band's floor is too low at the bottom, and the comb of the octave below, twice as
    // dense there, caught enough of the rumble to be chosen (10 dB below the pipe, at c).
    FindBandFloor(lo, hi);
    PowerSum[0] = FloorSum[0] = 0.0;
    for (std::size_t b = 0; b < bins; ++b) {
        PowerSum[b + 1] = PowerSum[b] + Power[b];
        FloorSum[b + 1] = FloorSum[b] + BandFloor[b];
    }
    for (std::size_t b = 2; b + 3 <= bins; ++b) {
        BandExcess[b] = PowerSum[b + 3] - PowerSum[b - 2] - (FloorSum[b + 3] - FloorSum[b - 2]);
        FlatExcess[b] = PowerSum[b + 3] - PowerSum[b - 2] - floor * 5.0;
    }
    // The same band for every relation, so that their energies compare.
    const double fMax = std::min(double(hi - 2) * bin, BandTop * Target);
    double energy[RelationCount];
    double most = 0.0;
    for (int r = 0; r < RelationCount; ++r) {
        const double f = Relations[r].ratio * Target;
        energy[r] = (f < 3.0 * bin || f < LowestFrequency || f * (1.0 + MaxOffset) > fMax)
                        ? -INFINITY
                        : CombEnergy(f, fMax, true, floor);
        most = std::max(most, energy[r]);
    }
    // The highest fundamental whose harmonics hold (nearly) all the harmonic energy:
    // a lower one would only add empty places between them. Below the target, only one
    // whose own harmonics are lines: the denser comb also catches more of a rumble. Above
    // it, only one that leaves the target's other harmonics without lines.
    int chosen = Unison;
    for (int r = 0; r < RelationCount; ++r)
        if (energy[r] > -INFINITY && energy[r] >= (1.0 - Unexplained) * most &&
            (Relations[r].ratio >= 1.0 || OwnLineContrast(r, fMax) >= MinOwnLineContrast) &&
            (Relations[r].ratio <= 1.0 || MissedTargetLines(r, fMax, floor) < MissedLineShare * energy[r])) {
            chosen = r;
            break;
        }
    Chosen = chosen;
    // How much of the sound is the tone is measured above the band's floor: the skirts of
    // a low pipe's dense harmonics would raise the floor of their own half octave.
    const double tone =
        energy[chosen] > -INFINITY ? CombEnergy(Relations[chosen].ratio * Target, fMax, false, floor) : -INFINITY;
    TonalityValue = std::max(0.0, tone) / total;
    // Only other lines count against the chosen relation: a rumble's energy between its
    // harmonics is no pipe between the relations. A relation that catches nothing above the
    // floor where it lies (a tone only starting, smeared over the frame) explains nothing.
    if (energy[chosen] > 0.0 && tone > 0.0) {
        const double f = LineFundamental(Relations[chosen].ratio * Target, fMax);
        ExplainedValue = tone / (tone + LinesBetween(f, fMax, lo, floor));
    } else {
        ExplainedValue = 0.0;
    }
}
