#include "listen/PitchMeter.h"

#include <algorithm>
#include <cmath>
#include <new>

static_assert(OnsetReader::MaxHarmonics >= PitchMeter::MaxHarmonics);

namespace {

constexpr double PhaseRateWanted = 2000.0;  // phase samples per second
constexpr double LongestStretch = 3.0;  // seconds averaged at most
constexpr double ShortStretch = 0.08;  // seconds of the slope that watches for changes
constexpr double ShortestStretch = 0.02;
constexpr double UpdateInterval = 0.01;
constexpr double MinTonality = 0.3;
constexpr double MinLevelDb = -80.0;
constexpr double MaxShortResidual = 0.05;  // turns
constexpr double MaxSteadyResidual = 0.02;
constexpr double MinSwellRatio = 0.3;  // power, weakest against strongest over the last second
constexpr double MinRunaway = 0.004;  // turns
// Past this age a steady stretch's wander is known well enough to hold still while the
// phase leaves the line by more than this share of the bar.
constexpr double GrownStretch = 0.5;  // seconds
constexpr double FreezeShare = 0.5;
// A pipe moved gradually (a slide pushed, a stopper driven in) is still moving when the line
// restarts, and the young stretch's wander grows with the bend as fast as the phase leaves
// the line: the reading lagged the pipe for a second after it stopped. Until it has grown, a
// stretch begun at a move takes the phase running on the way the pipe moved against at most
// this many times the wander before the move. The old pitch's ringing pulls the other way.
constexpr double MovedWander = 3.0;
constexpr double Restart = 0.03;  // seconds kept when the pitch has changed
constexpr double Headroom = 1.02;  // a pipe up to about 34 cents sharp still fits below the band's end
// Further off than half a semitone a pipe is nearer another key, and the relation
// finder no longer vouches for which harmonic each channel holds.
constexpr double MaxCents = 50.0;
// A harmonic of the pipe that falls between two channels leaks into one of them at a
// frequency of its own: each counted harmonic must sit where the reading puts it, within
// this share of the spacing of the harmonics (RMS over the channels' weights or their
// power). The room's wander leaves a few hundredths even at 16' C just after the onset.
constexpr double MaxDisagreement = 0.1;
// A harmonic drowned in a blower's rumble turns at the rumble's own mean frequency within
// its channel, which the rumble's slope sets off the harmonic's place: the reading is pulled
// off by cents while the harmonics disagree by a few hundredths, under the bar above. A pipe
// alone in white noise, even in a room of RT60 5 s heard from as far as the reverberation,
// disagrees by under 0.008; a reading beyond this is not steady.
constexpr double MaxSteadyDisagreement = 0.01;
// After the pipe is moved the restarted stretch's reading closes in on the new pitch over
// half a second or more while the old pitch still rings in the room; a reading that moved
// more than this over the last tenth of a second is not steady. Once steady it may move
// twice as far before it is no longer, so that one moment's wobble does not blink it.
constexpr double HeldCents = 0.1;
constexpr double StillHeldCents = 0.2;
// A pipe between the relations (about a whole tone off the key, say) can have every other
// harmonic on the harmonics of one of them, the rest between: the finder then explains only
// part of the lines by that relation. A pipe near a relation has nearly all of its lines
// there; noise between them, a blower's rumble included, does not count.
constexpr double MinExplained = 0.85;
// Every pipe sounds some of its lowest harmonics: a relation none of whose first four
// harmonics stands above the noise is not the pipe's, whatever a channel above them holds
// (a reed a whole tone above c puts its second harmonic on the ninth of two octaves below,
// and nothing else on that relation's channels).
constexpr int LowestHarmonics = 4;
// Below the target a relation must hear harmonics of its own, between those of a relation
// above: over this many periods of its fundamental a channel counted throughout must keep
// its phase within SteadyTurns of its own turns of its own line. Of pipes an octave, a
// twelfth or two octaves below, the steadiest such harmonic strayed at most 0.094 in any
// room tried; rumble's channels stray further at nearly nine updates in ten.
constexpr double OwnHarmonicsPeriods = 20.0;
constexpr double SteadyTurns = 0.12;
// Periods of the fundamental over which the harmonics' agreement is judged: a harmonic
// leaking in from between two channels (a pipe near none of the relations) needs that
// long to drift far enough from its place to show.
constexpr double AgreementPeriods = 10.0;
// The start of a steady stretch weighs (1 - e^(-t/OnsetTime))² into the slope: just
// after an onset or a change the room is still filling with the new pitch (and
// ringing with the old one), which turns the phase most.
constexpr double OnsetTime = 0.25;
// Before that, a tone that has just started (or changed) is still filling the
// channels' low-pass, whose phase lags by the pipe's offset times its group delay
// until then; that lag pulls the slope towards the target. After twelve of the
// low-pass's time constants under a thousandth of the lag is left. After a change
// of pitch the lag moves only by the change, and following it quickly matters more.
constexpr double SettleTimeConstants = 12.0;
constexpr double Unsettled = 1e-6;
// When the meter begins to hear a pitch, the reading's slope, once the stretch is
// longer than a second, weighs its start in over a quarter of the stretch instead.
// After the pipe has started within earshot the room is still filling: then 3/8 of
// the stretch, rising as (1 - e^(-t/T))⁴, since the room's share of the phase's
// wander falls off far faster than the square would let the weight rise. The
// departure test keeps the shorter weight, whose wander sets its bar.
constexpr double OnsetReadingShare = 0.25;
constexpr double FillingRoomShare = 0.375;
constexpr int StartRise = 2;
constexpr int FillingRoomRise = 4;
// A harmonic counts only while its channel holds this many times the power the noise
// alone would leave there. The phase of a channel holding mostly noise stands still on
// average, and even with a small weight each such channel pulls the reading towards
// the target: in white noise 10 dB below the sound a c''' open flue read 3 cents off.
constexpr double NoiseGate = 4.0;
// Variance, in turns², of a harmonic's phase steps at which its weight is halved.
constexpr double ScatterFloor = 1e-5;
constexpr double ScatterTime = 0.05;  // seconds the scatter is averaged over, ...
constexpr double ScatterBlocks = 8.0;  // ... but at least this many steps
// The room turns each harmonic's phase slowly and by its own amount, which the scatter of
// the short steps hardly shows at a low pipe. After an onset or a move, once the stretch is
// this long the harmonics' own lines through it are weighed by how far they wander about
// them instead. Only then is that wander known well enough: from a second on, a low
// stopped flute, with few harmonics, read worse than by the scatter.
constexpr double ChannelReadingAge = 1.5;  // seconds
// With the room already full of the steady tone (the key chosen while the pipe sounded),
// what wanders is the wind's wobble heard through the room, the same from the first: its
// wander weighs in from a fifth of a second on.
constexpr double FullRoomChannelReadingAge = 0.2;  // seconds
constexpr double WanderBlock = 0.05;  // seconds
constexpr int WanderUpdates = 10;  // it changes slowly: measured anew every this many updates
// That wander, from a second or two, is itself uncertain: the weights lean on it by this
// much in the logarithm, on the scatter's for the rest; from a shorter stretch, as much less
// as it is shorter than ChannelReadingAge.
constexpr double WanderTrust = 0.7;

// After a pipe started within earshot the reading is the onset reader's until this age of
// the stretch, and the line's from the end, between them a mix moving from the one to the other.
constexpr double OnsetReaderHandOver = 1.0;  // seconds
constexpr double OnsetReaderEnd = 1.5;
// After the pipe was moved, the same from the moment the move was noticed.
constexpr double MoveReaderHandOver = 0.3;
constexpr double MoveReaderEnd = 0.6;
constexpr double MoveReaderRearm = 1.0;

double CentsOf(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

}

PitchMeter::PitchMeter(double sampleRate) : Rate(sampleRate), Finder(sampleRate), Onset(sampleRate)
{
    Hop = std::max<std::size_t>(1, std::size_t(std::lround(sampleRate / PhaseRateWanted)));
    const double phaseRate = Rate / double(Hop);
    EndCount = std::size_t(0.01 * phaseRate);
    UpdateHops = std::max<std::size_t>(1, std::size_t(std::lround(UpdateInterval * phaseRate)));
    HistorySize = 1;
    while (double(HistorySize) < (LongestStretch + 0.5) * phaseRate)
        HistorySize *= 2;
    History = new double[HistorySize]();
    EntryWeights = new double[HistorySize]();
    ChannelTurns = new double[HistorySize * MaxHarmonics]();
    PowerCoefficient = 1.0 - std::exp(-double(Hop) / (0.05 * Rate));
    OnsetDecay = std::exp(-1.0 / (OnsetTime * phaseRate));
    SetTarget(0.0);
}

PitchMeter::~PitchMeter()
{
    delete[] ChannelTurns;
    delete[] EntryWeights;
    delete[] History;
}

void PitchMeter::SetTarget(double hz)
{
    TargetHz = hz > 0.0 && std::isfinite(hz) ? hz : 0.0;
    Finder.SetTarget(TargetHz);
    Relation = NamedRelation = PitchRelationFinder::Unison;
    NamedFrames = 0;
    RefusedBelow = false;
    Phase = 0.0;
    Listened = 0;
    HeardNothing = false;
    StartChannels();
    Result = Measurement();
    Result.target = TargetHz;
    Result.levelDb = 10.0 * std::log10(MeanSquare + 1e-20);
}

void PitchMeter::StartChannels()
{
    const auto& rel = PitchRelationFinder::Relations[Relation];
    const double f = rel.ratio * TargetHz;
    ChannelCount = 0;
    if (f > 0.0)
        while (ChannelCount < MaxHarmonics && (ChannelCount + 1) * f * Headroom <= 0.45 * Rate)
            ++ChannelCount;
    // Passes a harmonic's offset (0.24 F at the twelfth harmonic 34 cents off; further
    // off the upper harmonics fade and count less) and keeps its neighbours, F away,
    // about 34 dB down.
    FilterCorner = 0.3 * f;
    FilterCoefficient = 1.0 - std::exp(-2.0 * M_PI * FilterCorner / Rate);
    for (int i = 0; i < ChannelCount; ++i) {
        Channel& c = Channels[i];
        c = Channel();
        c.k = i + 1;
        const double w = 2.0 * M_PI * c.k * f / Rate;
        Mix.oscRe[i] = 1.0;
        Mix.oscIm[i] = 0.0;
        Mix.stepRe[i] = std::cos(w);
        Mix.stepIm[i] = std::sin(w);
        for (int pole = 0; pole < 4; ++pole)
            Mix.re[pole][i] = Mix.im[pole][i] = 0.0;
    }
    Onset.Start(f, ChannelCount);
    // The steps are taken over about the time the low-pass lets a random phase wander
    // by a turn, so that their scatter means the same at every pitch.
    const double phaseRate = Rate / double(Hop);
    BlockHops = f > 0.0 ? std::max(1, int(std::lround(phaseRate / (2.0 * 0.3 * f)))) : 1;
    InBlock = 0;
    SettleEntries = f > 0.0 ? std::size_t(SettleTimeConstants / (2.0 * M_PI * 0.3 * f) * phaseRate) : 0;
    ScatterCoefficient = 1.0 - std::exp(-1.0 / std::max(ScatterBlocks, ScatterTime * phaseRate / double(BlockHops)));
    InHop = 0;
    HopEnergy = 0.0;
    HarmonicPower = 0.0;
    std::fill(Swell, Swell + SwellSize, 0.0);
    SwellPos = 0;
    Available = 0;
    Confirmed = false;
    Settled = 0;
    Departures = 0;
    WasValid = false;
    SinceUpdate = 0;
}

void PitchMeter::Feed(const float* samples, std::size_t count)
{
    Listened = std::min(Listened + count, Finder.FrameLength());
    for (std::size_t i = 0; i < count; ++i) {
        const double x = samples[i];
        if (Finder.Push(samples[i]) && TargetHz > 0.0) {
            // Two analyses in a row must name a relation, so that one onset, whose spectrum
            // is smeared, neither moves the channels nor confirms them. A relation that
            // explains too little of the sound names nothing; while the pipe is moved, the
            // old and new pitch in one frame do the same, but the channels keep their relation.
            int r = Finder.RelationIndex();
            const bool tonal = Finder.Tonality() >= MinTonality && Finder.Explained() >= MinExplained;
            // Once a relation below the target was found without harmonics of its own, the
            // finder names those for the rumble they hold, while the tone lasts.
            if (Finder.Tonality() < MinTonality)
                RefusedBelow = false;
            else if (RefusedBelow && PitchRelationFinder::Relations[r].ratio < 1.0)
                r = Relation;
            NamedFrames = !tonal ? 0 : r == NamedRelation ? NamedFrames + 1 : 1;
            NamedRelation = r;
            if (NamedFrames >= 2) {
                if (r != Relation) {
                    // A pipe truly below the target keeps the finder below it, since the
                    // target's comb misses the pipe's own harmonics; under rumble the finder
                    // wanders back up, often before the relation below could be judged.
                    if (PitchRelationFinder::Relations[Relation].ratio < 1.0 &&
                        PitchRelationFinder::Relations[r].ratio >= 1.0 &&
                        Available < PeriodsToEntries(OwnHarmonicsPeriods))
                        RefusedBelow = true;
                    Relation = r;
                    StartChannels();
                }
                Confirmed = true;
            }
        }
        HopEnergy += x * x;
        // Taken afresh: the channels may have just been started on another relation, here or
        // at the end of the last hop.
        const double a = FilterCoefficient;
        // Every column, as in the channels' lines: those past ChannelCount run on unread.
        double mixedRe[MaxHarmonics], mixedIm[MaxHarmonics];
        for (int j = 0; j < MaxHarmonics; ++j) {
            mixedRe[j] = x * Mix.oscRe[j];
            mixedIm[j] = -x * Mix.oscIm[j];
            Mix.re[0][j] += a * (mixedRe[j] - Mix.re[0][j]);
            Mix.im[0][j] += a * (mixedIm[j] - Mix.im[0][j]);
            Mix.re[1][j] += a * (Mix.re[0][j] - Mix.re[1][j]);
            Mix.im[1][j] += a * (Mix.im[0][j] - Mix.im[1][j]);
            Mix.re[2][j] += a * (Mix.re[1][j] - Mix.re[2][j]);
            Mix.im[2][j] += a * (Mix.im[1][j] - Mix.im[2][j]);
            Mix.re[3][j] += a * (Mix.re[2][j] - Mix.re[3][j]);
            Mix.im[3][j] += a * (Mix.im[2][j] - Mix.im[3][j]);
            const double re = Mix.oscRe[j] * Mix.stepRe[j] - Mix.oscIm[j] * Mix.stepIm[j];
            Mix.oscIm[j] = Mix.oscRe[j] * Mix.stepIm[j] + Mix.oscIm[j] * Mix.stepRe[j];
            Mix.oscRe[j] = re;
        }
        Onset.Add(mixedRe, mixedIm);
        Onset.Next();
        if (++InHop == Hop)
            EndOfHop();
    }
}

void PitchMeter::EndOfHop()
{
    InHop = 0;
    MeanSquare += PowerCoefficient * (HopEnergy / double(Hop) - MeanSquare);
    HopEnergy = 0.0;

    double strongest = 0.0;
    const double noise = NoiseGate * ChannelNoise();
    for (int j = 0; j < ChannelCount; ++j) {
        Channel& c = Channels[j];
        const double re = Mix.re[3][j], im = Mix.im[3][j];
        c.power += PowerCoefficient * (re * re + im * im - c.power);
        strongest = std::max(strongest, c.power);
        const double g = 1.0 / std::sqrt(Mix.oscRe[j] * Mix.oscRe[j] + Mix.oscIm[j] * Mix.oscIm[j]);
        Mix.oscRe[j] *= g;
        Mix.oscIm[j] *= g;
    }
    double sum = 0.0, weights = 0.0, sumPower = 0.0;
    const bool scatterDue = ++InBlock >= BlockHops;
    if (scatterDue)
        InBlock = 0;
    for (int j = 0; j < ChannelCount; ++j) {
        Channel& c = Channels[j];
        const double re = Mix.re[3][j], im = Mix.im[3][j];
        const double turned = std::atan2(im * c.prevRe - re * c.prevIm, re * c.prevRe + im * c.prevIm) / (2.0 * M_PI);
        c.prevRe = re;
        c.prevIm = im;
        // How much the harmonic's phase steps scatter from hop to hop tells how far it
        // stands above the noise; a harmonic lost in the noise turns at random and would
        // pull the reading towards the target. The room and the wind disturb every
        // harmonic's phase by about as much, which is k times less of the fundamental's
        // turn: weight by k² where the scatter is small.
        c.block += turned;
        if (scatterDue) {
            const double d = c.block - c.meanStep;
            c.meanStep += ScatterCoefficient * d;
            c.scatter += ScatterCoefficient * (d * d - c.scatter);
            c.block = 0.0;
        }
        c.weight = 0.0;
        const bool counts = c.power > noise && c.power >= 1e-3 * strongest;
        c.countedHops = counts ? c.countedHops + 1 : 0;
        if (counts) {
            c.weight = double(c.k) * c.k / (1.0 + c.scatter / ScatterFloor);
            c.turns += turned / c.k;
            sum += c.weight * turned / c.k;
            weights += c.weight;
            sumPower += c.power;
        }
    }
    const double step = weights > 0.0 ? sum / weights : 0.0;
    Phase += step;
    HarmonicPower += sumPower;
    // A harmonic too weak to count follows the others meanwhile, so that its own noise
    // of that time does not enter the fit once it counts again.
    double* row = ChannelTurns + HistoryPos * MaxHarmonics;
    for (int j = 0; j < ChannelCount; ++j) {
        Channel& c = Channels[j];
        if (c.weight == 0.0)
            c.turns += step;
        row[j] = c.turns;
    }

    HistoryPos = (HistoryPos + 1) & (HistorySize - 1);
    const double phaseRate = Rate / double(Hop);
    const auto longest = std::size_t(LongestStretch * phaseRate);
    Available = std::min(Available + 1, longest);
    Settled = std::min(Settled + 1, longest);
    ++StretchAge;
    if (++SinceUpdate >= UpdateHops) {
        Swell[SwellPos] = HarmonicPower / double(SinceUpdate);
        SwellPos = (SwellPos + 1) % SwellSize;
        HarmonicPower = 0.0;
        SinceUpdate = 0;
        Update();
    }
}

double PitchMeter::ChannelNoise() const
{
    // White noise through the four poles at 0.3 F keeps 0.98 × 0.3 F / Rate of its variance.
    return Finder.NoiseVariance() * 0.982 * FilterCorner / Rate;
}

std::size_t PitchMeter::PeriodsToEntries(double periods) const
{
    const double f = PitchRelationFinder::Relations[Relation].ratio * TargetHz;
    return std::size_t(periods / f * (Rate / double(Hop)));
}

bool PitchMeter::WeightShares(double (&share)[MaxHarmonics]) const
{
    double total = 0.0;
    for (int j = 0; j < ChannelCount; ++j)
        total += Channels[j].weight;
    for (int j = 0; j < MaxHarmonics; ++j)
        share[j] = j < ChannelCount && total > 0.0 ? Channels[j].weight / total : 0.0;
    return total > 0.0;
}

void PitchMeter::Combine(std::size_t count)
{
    double share[MaxHarmonics];
    WeightShares(share);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = (HistoryPos + HistorySize - count + i) & (HistorySize - 1);
        const double* row = ChannelTurns + at * MaxHarmonics;
        // Every column, with no share past ChannelCount: a fixed count unrolls.
        double v = 0.0;
        for (int j = 0; j < MaxHarmonics; ++j)
            v += share[j] * row[j];
        History[at] = v;
    }
}

double PitchMeter::Disagreement(std::size_t count, double f) const
{
    const std::size_t tail = std::min(count / 2, EndCount);
    if (tail == 0 || f <= 0.0)
        return 0.0;
    const auto row = [&](std::size_t back) {
        return ChannelTurns + ((HistoryPos + HistorySize - back) & (HistorySize - 1)) * MaxHarmonics;
    };
    // Each channel's frequency, in Hz of the fundamental, from 10 ms means at the ends of the stretch.
    const double span = double(count - tail) / (Rate / double(Hop));
    double slope[MaxHarmonics] = {}, share[MaxHarmonics];
    if (!WeightShares(share))
        return 0.0;
    double mean = 0.0;
    for (int j = 0; j < ChannelCount; ++j) {
        double first = 0.0, last = 0.0;
        for (std::size_t i = 0; i < tail; ++i) {
            first += row(count - i)[j];
            last += row(tail - i)[j];
        }
        slope[j] = (last - first) / double(tail) / span;
        mean += share[j] * slope[j];
    }
    // Weighed by power and by amplitude as well: the weights favour the upper harmonics,
    // and one of those sitting where a pipe between the relations puts it would outweigh
    // a harmonic leaking in from between two channels; by power when that is the
    // strongest, by amplitude when it is weaker but still far above the noise.
    double variance = 0.0, powerVariance = 0.0, power = 0.0, amplitudeVariance = 0.0, amplitude = 0.0;
    for (int j = 0; j < ChannelCount; ++j) {
        const double d = (slope[j] - mean) * Channels[j].k / f;
        variance += share[j] * d * d;
        if (Channels[j].weight > 0.0) {
            powerVariance += Channels[j].power * d * d;
            power += Channels[j].power;
            amplitudeVariance += std::sqrt(Channels[j].power) * d * d;
            amplitude += std::sqrt(Channels[j].power);
        }
    }
    if (power <= 0.0)
        return std::sqrt(variance);
    return std::sqrt(std::max({variance, powerVariance / power, amplitudeVariance / amplitude}));
}

void PitchMeter::WeighStretch(std::size_t count, double decay, int rise)
{
    // Age counted in entries from the end of the low-pass's settling after the start of
    // the stretch; entries before it count next to nothing, but keep the fit defined
    // while there is nothing else.
    const double q = decay;
    const std::size_t settle = q > 0.0 ? StretchSettle : 0;
    const std::size_t age = StretchAge > count ? StretchAge - count : 0;
    double fade = q > 0.0 ? std::pow(q, double(age + 1 > settle ? age + 1 - settle : 1)) : 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        double w = Unsettled;
        if (age + i >= settle) {
            w = (1.0 - fade) * (1.0 - fade);
            if (rise == 4)
                w *= w;
            fade *= q;
        }
        EntryWeights[i] = w;
    }
}

PitchMeter::Fit PitchMeter::Regress(std::size_t count, double decay, int rise)
{
    Fit fit;
    if (count < 3)
        return fit;
    WeighStretch(count, decay, rise);
    const std::size_t first = (HistoryPos + HistorySize - count) & (HistorySize - 1);
    const double y0 = History[first];
    const auto y = [&](std::size_t i) { return History[(first + i) & (HistorySize - 1)] - y0; };
    double sw = 0.0, sww = 0.0, swx = 0.0, swy = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double w = EntryWeights[i];
        const double x = double(i), v = y(i);
        sw += w;
        sww += w * w;
        swx += w * x;
        swy += w * v;
        sxx += w * x * x;
        sxy += w * x * v;
        syy += w * v * v;
    }
    const double xMean = swx / sw, yMean = swy / sw;
    const double vxx = sxx - swx * xMean, vxy = sxy - swx * yMean, vyy = syy - swy * yMean;
    fit.slope = vxy / vxx;
    const double sse = std::max(0.0, vyy - fit.slope * vxy);
    fit.residual = std::sqrt(sse / sw);
    const std::size_t tail = std::min(count, EndCount);
    double end = 0.0;
    for (std::size_t i = count - tail; i < count; ++i)
        end += y(i) - yMean - fit.slope * (double(i) - xMean);
    fit.endResidual = end / double(tail);
    const double effective = sw * sw / sww;  // entries' worth of data
    fit.slopeError = std::sqrt(sse / sw / std::max(1.0, effective - 2.0) * sw / vxx);
    return fit;
}

double PitchMeter::ChannelSlope(std::size_t count, double decay, int rise, double fallback)
{
    WeighStretch(count, decay, rise);
    const std::size_t first = (HistoryPos + HistorySize - count) & (HistorySize - 1);
    const auto row = [&](std::size_t i) { return ChannelTurns + ((first + i) & (HistorySize - 1)) * MaxHarmonics; };
    const double* start = row(0);
    // One pass along the stretch for all channels: the rows are contiguous. Every column,
    // counted or not: a fixed count lets the sums stay in registers. Those past ChannelCount
    // hold zeros or an earlier relation's turns, and are not read.
    double sw = 0.0, swx = 0.0, sxx = 0.0, swy[MaxHarmonics] = {}, sxy[MaxHarmonics] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const double w = EntryWeights[i], x = double(i);
        const double* r = row(i);
        sw += w;
        swx += w * x;
        sxx += w * x * x;
        for (int j = 0; j < MaxHarmonics; ++j) {
            swy[j] += w * (r[j] - start[j]);
            sxy[j] += w * x * (r[j] - start[j]);
        }
    }
    const double xMean = swx / sw, vxx = sxx - swx * xMean;
    double yMean[MaxHarmonics], slope[MaxHarmonics];
    for (int j = 0; j < ChannelCount; ++j) {
        yMean[j] = swy[j] / sw;
        slope[j] = (sxy[j] - swx * yMean[j]) / vxx;
    }
    // Every stretch reaches here first with WanderAge at WanderUpdates (see Update).
    if (++WanderAge >= WanderUpdates) {
        // The wander of the block means about the line: the slope's error comes from the
        // slow part, the hop-to-hop noise averages out within a block.
        WanderAge = 0;
        const auto block = std::max<std::size_t>(1, std::size_t(WanderBlock * Rate / double(Hop)));
        double spread[MaxHarmonics] = {}, blockSum[MaxHarmonics] = {}, blockWeight = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double w = EntryWeights[i], x = double(i) - xMean;
            const double* r = row(i);
            blockWeight += w;
            for (int j = 0; j < ChannelCount; ++j)
                blockSum[j] += w * (r[j] - start[j] - yMean[j] - slope[j] * x);
            if ((i + 1) % block == 0 || i + 1 == count) {
                for (int j = 0; j < ChannelCount; ++j) {
                    if (blockWeight > 0.0)
                        spread[j] += blockSum[j] * blockSum[j] / blockWeight;
                    blockSum[j] = 0.0;
                }
                blockWeight = 0.0;
            }
        }
        for (int j = 0; j < ChannelCount; ++j)
            Channels[j].wander = spread[j] / sw + 1e-12;
    }
    const double grown = ChannelReadingAge * (Rate / double(Hop));
    const double trust = double(count) >= grown ? WanderTrust : WanderTrust * double(count) / grown;
    double sum = 0.0, weights = 0.0;
    for (int j = 0; j < ChannelCount; ++j) {
        const Channel& c = Channels[j];
        if (c.weight <= 0.0)
            continue;
        const double w = std::pow(1.0 / c.wander, trust) * std::pow(c.weight, 1.0 - trust);
        sum += w * slope[j];
        weights += w;
    }
    return weights > 0.0 ? sum / weights : fallback;
}

bool PitchMeter::HeldStill(double cents, double within)
{
    bool held = RecentCount == HeldReadings;
    for (int i = 0; held && i < HeldReadings; ++i)
        held = std::fabs(RecentCents[i] - cents) <= within;
    RecentCents[RecentPos] = cents;
    RecentPos = (RecentPos + 1) % HeldReadings;
    RecentCount = std::min(RecentCount + 1, HeldReadings);
    return held;
}

bool PitchMeter::OwnHarmonicsMissing(std::size_t count, int multiple) const
{
    const std::size_t first = (HistoryPos + HistorySize - count) & (HistorySize - 1);
    bool judged = false;
    for (int j = 0; j < ChannelCount; ++j) {
        const Channel& c = Channels[j];
        // A channel that did not count followed the others meanwhile and would pass for steady.
        if (c.k % multiple == 0 || c.countedHops < count)
            continue;
        judged = true;
        // The line's residual in the harmonic's own turns.
        const double y0 = ChannelTurns[first * MaxHarmonics + j];
        double sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0, syy = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = double(i);
            const double y = (ChannelTurns[((first + i) & (HistorySize - 1)) * MaxHarmonics + j] - y0) * c.k;
            sx += x;
            sxx += x * x;
            sy += y;
            sxy += x * y;
            syy += y * y;
        }
        const double n = double(count);
        const double vxx = sxx - sx * sx / n, vxy = sxy - sx * sy / n, vyy = syy - sy * sy / n;
        if (vxx > 0.0 && std::max(0.0, vyy - vxy * vxy / vxx) / n < SteadyTurns * SteadyTurns)
            return false;
    }
    return judged;
}

void PitchMeter::Update()
{
    const auto& rel = PitchRelationFinder::Relations[Relation];
    const double phaseRate = Rate / double(Hop);
    const double f = rel.ratio * TargetHz;
    Result.target = TargetHz;
    Result.octave = rel.octave;
    Result.twelfth = rel.twelfth;
    Result.relation = rel.ratio;
    Result.strobeTurns = Phase;
    Result.levelDb = 10.0 * std::log10(MeanSquare + 1e-20);

    const auto shortCount = std::min(Available, std::size_t(ShortStretch * phaseRate));
    const bool toneless = Finder.Tonality() < MinTonality || Result.levelDb <= MinLevelDb;
    const bool heard =
        TargetHz > 0.0 && ChannelCount > 0 && !toneless && shortCount >= std::size_t(ShortestStretch * phaseRate);
    // A stretch that begins now starts with the quick fit's entries.
    if (heard)
        Combine(WasValid ? std::max(shortCount, std::min(Settled, Available)) : shortCount);
    const Fit quick = heard ? Regress(shortCount, 0.0, StartRise) : Fit();
    // Only a whole analysis frame of input tells that no tone sounded; the first ones
    // after the target was set still hold the silence before it.
    if (toneless && Listened >= Finder.FrameLength())
        HeardNothing = true;
    if (!heard || quick.residual > MaxShortResidual) {
        Result.valid = Result.steady = false;
        WasValid = false;
        return;
    }
    if (!WasValid) {
        Settled = shortCount;
        StretchAge = shortCount;
        Wander = SteadyWander = 0.0;
        Departures = 0;
        StretchSettle = SettleEntries;
        OnsetStretch = true;
        FillingRoom = HeardNothing;
        WasValid = true;
    }
    Settled = std::min(Settled, Available);
    Fit whole = Regress(Settled, OnsetDecay, StartRise);
    // A new pitch shows as phase running away from the line through the steady
    // stretch; the room and the wind only make it wander about the line.
    // The wander is taken from before the phase began to run, which tilts the line.
    const bool young = double(Settled) < GrownStretch * phaseRate;
    const bool onward = !OnsetStretch && SteadyWander > 0.0 && young && (whole.endResidual > 0.0) == MovedUp;
    const double bar = std::max(MinRunaway, 4.0 * (onward ? std::min(Wander, MovedWander * SteadyWander) : Wander));
    if (Settled > shortCount && std::fabs(whole.endResidual) > bar) {
        if (++Departures >= 2) {
            // From the reading a tenth of a second ago, before the pipe began to move. While
            // the room still rings with the move before, the reading may wander enough to
            // restart the line; only a later one is taken for another move.
            if (Onset.SinceMoved() >= MoveReaderRearm && Result.valid && RecentCount == HeldReadings)
                Onset.Moved(f * (std::exp2(RecentCents[RecentPos] / 1200.0) - 1.0));
            if (double(StretchAge) >= GrownStretch * phaseRate) {
                SteadyWander = Wander;
                MovedUp = whole.endResidual > 0.0;
            }
            Settled = std::min(Settled, std::size_t(Restart * phaseRate));
            StretchAge = Settled;
            StretchSettle = 0;
            OnsetStretch = false;
            whole = Regress(Settled, OnsetDecay, StartRise);
            Departures = 0;
        }
    } else {
        Departures = 0;
        // The run's own slow start (a low pipe, a small step) would otherwise lift the
        // bar as fast as the phase runs, and the change would never show.
        if (young || std::fabs(whole.endResidual) <= FreezeShare * bar)
            Wander = whole.residual;
    }

    const double readingTime = (FillingRoom ? FillingRoomShare : OnsetReadingShare) * double(Settled) / phaseRate;
    const bool longer = OnsetStretch && readingTime > OnsetTime;
    const double decay = longer ? std::exp(-1.0 / (readingTime * phaseRate)) : OnsetDecay;
    const int rise = longer && FillingRoom ? FillingRoomRise : StartRise;
    const Fit reading = longer ? Regress(Settled, decay, rise) : whole;
    double slope = reading.slope;
    const double channelAge = OnsetStretch && !FillingRoom ? FullRoomChannelReadingAge : ChannelReadingAge;
    if (double(Settled) >= channelAge * phaseRate)
        slope = ChannelSlope(Settled, decay, rise, reading.slope);
    else
        WanderAge = WanderUpdates;  // a new stretch: measure as soon as it is long enough
    // While the room fills after the pipe started, its phase wanders most; the likelihood of
    // the harmonics' complex sound reads it far closer, and hands over to the line in time.
    // So does it after the pipe was moved, while the room still rings with the old pitch.
    const double age = double(StretchAge) / phaseRate, moved = Onset.SinceMoved();
    const bool atOnset = FillingRoom && OnsetStretch && age < OnsetReaderEnd;
    const bool afterMove = !OnsetStretch && moved < MoveReaderEnd;
    if (atOnset || afterMove) {
        bool counted[MaxHarmonics] = {};
        const double noise = NoiseGate * ChannelNoise();
        for (int j = 0; j < ChannelCount; ++j)
            counted[j] = Channels[j].power > noise;
        const double line = slope * phaseRate;
        const double read = atOnset ? Onset.Offset(line, StretchAge * Hop, counted, Finder.NoiseVariance())
                                    : Onset.AfterMove(line, counted, Finder.NoiseVariance());
        const double handed =
            atOnset ? std::clamp((age - OnsetReaderHandOver) / (OnsetReaderEnd - OnsetReaderHandOver), 0.0, 1.0)
                    : std::clamp((moved - MoveReaderHandOver) / (MoveReaderEnd - MoveReaderHandOver), 0.0, 1.0);
        slope = ((1.0 - handed) * read + handed * line) / phaseRate;
    }
    const double offset = slope * phaseRate;
    // A reading is shown once the finder has named the relation the channels follow and
    // the channels have run long enough to show a harmonic leaking in from between two;
    // the stretch itself is measured from the start. Once a pitch begins to be heard it
    // must also have sounded that long, since the channels may have run through silence
    // before it: at 16' C the first tenth of a second strayed by 20-40 cents.
    const auto leakCount = PeriodsToEntries(AgreementPeriods);
    // Under a blower's rumble the comb of an octave or twelfth below catches enough of it
    // to be chosen, while the pipe fills only the channels of a relation above.
    const int multiple = PitchRelationFinder::OwnMultiple(Relation);
    const auto ownCount = PeriodsToEntries(OwnHarmonicsPeriods);
    if (multiple > 1 && Available >= ownCount && OwnHarmonicsMissing(ownCount, multiple)) {
        RefusedBelow = true;
        Relation = PitchRelationFinder::Unison;
        StartChannels();
        Result.valid = Result.steady = false;
        return;
    }
    bool lowHarmonic = false;
    for (int j = 0; j < std::min(ChannelCount, LowestHarmonics); ++j)
        lowHarmonic = lowHarmonic || Channels[j].weight > 0.0;
    const bool shown = Confirmed && lowHarmonic && Available >= leakCount && (multiple == 1 || Available >= ownCount) &&
                       (!OnsetStretch || StretchAge >= leakCount) && std::fabs(CentsOf((f + offset) / f)) <= MaxCents;
    const double disagreement = shown ? Disagreement(std::max(Settled, leakCount), f) : 0.0;
    if (!shown || disagreement > MaxDisagreement) {
        Result.valid = Result.steady = false;
        return;
    }
    // The readings held still only while shown.
    if (!Result.valid)
        RecentCount = 0;
    const bool wasSteady = Result.valid && Result.steady;
    Result.valid = true;
    // Two pipes beating swell and fade far more than the wind makes one pipe do.
    const std::size_t swellCount = std::min<std::size_t>(SwellSize, std::max<std::size_t>(1, Available / UpdateHops));
    double least = INFINITY, most = 0.0;
    for (std::size_t i = 1; i <= swellCount; ++i) {
        const double p = Swell[(SwellPos + SwellSize - i) % SwellSize];
        least = std::min(least, p);
        most = std::max(most, p);
    }
    Result.frequency = f + offset;
    Result.beatsPerSecond = offset;
    Result.cents = CentsOf(Result.frequency / f);
    const bool held = HeldStill(Result.cents, wasSteady ? StillHeldCents : HeldCents);
    // The reading after a move closes in on the new pitch by how the room rings, not by the
    // line's wander: it may hold still before it has arrived (at 16' C by a tenth of the move).
    Result.steady = whole.residual <= MaxSteadyResidual && least >= MinSwellRatio * most &&
                    disagreement <= MaxSteadyDisagreement && held && !afterMove;
    Result.centsError = 1200.0 / M_LN2 * reading.slopeError * phaseRate / f;
    Result.window = double(Settled) / phaseRate;
}
