#pragma once

#include "listen/Measurement.h"
#include "listen/OnsetReader.h"
#include "listen/PitchRelationFinder.h"

#include <cstddef>

// Measures a sounding pipe against a target frequency, strobe fashion: every
// harmonic k of the relation's fundamental F is mixed down with a complex
// oscillator at k·F and low-passed; the phase of what remains turns at the
// pipe's offset from k·F. The harmonics' phases, divided by k and weighted by k²
// over the scatter of their steps (a harmonic near the noise counts for little, and
// not at all while its channel holds little more than the noise the relation
// finder measures), combine into one phase whose slope over the last steady stretch is
// the offset: up to 3 s, restarted when the phase runs away from the line through
// it, its start weighed in less while the room fills (longer after the pipe
// started than after a change). Once the stretch is long enough to show how far each
// harmonic wanders about its own line (soon if the room was already full of the tone),
// that wander weighs the harmonics' own slopes as well. After a pipe starts within
// earshot its first second and a half is read by OnsetReader from the harmonics' complex
// sound instead, which the filling room misleads far less, handing over to the line from
// the first second on; so is the time after the pipe was moved, while the room still
// rings with the old pitch, for 0.6 s from when the move is noticed.
// Swelling and fading power marks beating pipes, and harmonics disagreeing more
// than one pipe's do a channel drowned in rumble, and a reading still moving (after the
// pipe was moved) has yet to settle: none of them is steady.
// No reading is shown while the harmonics disagree on the pitch (a pipe near none of
// the relations leaks into the channels between its harmonics), while the relation
// accounts for too little of the sound (only some of such a pipe's harmonics fall on
// it) or none of its four lowest harmonics is heard, or the pipe is more than half a
// semitone off: it is nearer another key then.
// PitchRelationFinder picks F among the octaves and twelfths of the target; once one below
// the target shows none of its own harmonics (those between the harmonics of a relation
// above) turning steadily, or the finder turns back up before that could be judged, the
// relations below are refused while the tone lasts: rumble can make the finder name them.
// Threading: one thread at a time (the consumer of the capture); Feed neither
// allocates nor locks. Construct and destroy where FFTW plans may be made.
class PitchMeter {
public:
    static constexpr int MaxHarmonics = 12;

    explicit PitchMeter(double sampleRate);
    ~PitchMeter();
    PitchMeter(const PitchMeter&) = delete;
    PitchMeter& operator=(const PitchMeter&) = delete;

    // The frequency the pipe is held against, in Hz; 0 for none. Starts a new measurement.
    void SetTarget(double hz);
    double Target() const { return TargetHz; }
    double SampleRate() const { return Rate; }

    // Mono samples, full scale ±1, at the meter's sample rate.
    void Feed(const float* samples, std::size_t count);

    // The state after the last sample fed, refreshed every 10 ms of input.
    const Measurement& Current() const { return Result; }

private:
    struct Channel {
        int k = 0;
        double prevRe = 0.0, prevIm = 0.0;
        double power = 0.0;
        double block = 0.0;  // turns of the harmonic in the current block of hops
        double meanStep = 0.0;  // turns of the harmonic per block
        double scatter = 1.0 / 12.0;  // variance of those steps; a random phase's at first
        double turns = 0.0;  // of the fundamental, since the channel started
        double weight = 0.0;  // in the combined phase; 0 while the harmonic is too weak to count
        std::size_t countedHops = 0;  // in a row, up to now
        double wander = 0.0;  // variance of its block means about its own line, turns²
    };
    struct Fit {
        double slope = 0.0;  // turns per phase sample
        double slopeError = 0.0;
        double residual = 0.0;  // RMS, turns
        double endResidual = 0.0;  // mean over the last EndCount entries
    };

    void StartChannels();
    // A channel's power from the noise alone.
    double ChannelNoise() const;
    // Phase entries in this many periods of the present relation's fundamental.
    std::size_t PeriodsToEntries(double periods) const;
    void EndOfHop();
    void Update();
    // Each channel's share of the present weights; false while no harmonic counts.
    bool WeightShares(double (&share)[MaxHarmonics]) const;
    // Fills History's last `count` entries from ChannelTurns.
    void Combine(std::size_t count);
    // How far the counted harmonics' own frequencies over the last `count` entries
    // stray from one harmonic series: RMS in shares of the fundamental f, weighted by the
    // harmonics' weights, their power or their amplitude, whichever strays most.
    double Disagreement(std::size_t count, double f) const;
    // Fills EntryWeights[0, count) for the last `count` entries. decay: per entry, of the
    // start of the stretch's weight; 0 weighs all alike. rise: 2 or 4, the power of the
    // start's weight (1 - decay^age).
    void WeighStretch(std::size_t count, double decay, int rise);
    // The line through History's last `count` entries, weighed by WeighStretch's weights.
    Fit Regress(std::size_t count, double decay, int rise);
    // The offset in turns per entry from each counted harmonic's own line through the last
    // `count` entries (weighed as Regress does), the lines by how little each harmonic
    // wanders about its own; `fallback` while no harmonic counts.
    double ChannelSlope(std::size_t count, double decay, int rise, double fallback);
    // Whether of the channels that are no harmonic of the relation `multiple` times higher
    // some counted throughout the last `count` entries, and none of those kept its phase
    // within SteadyTurns of its own line.
    bool OwnHarmonicsMissing(std::size_t count, int multiple) const;
    // Whether the last HeldReadings readings shown all lie within `within` cents of this
    // one, which joins them.
    bool HeldStill(double cents, double within);

    double Rate;
    double TargetHz = 0.0;
    PitchRelationFinder Finder;
    OnsetReader Onset;  // reads the first second after a pipe starts within earshot
    int Relation = PitchRelationFinder::Unison;
    int NamedRelation = PitchRelationFinder::Unison;  // by the finder's last analyses, ...
    int NamedFrames = 0;  // ... this many in a row, with a tone
    // A relation below the target was heard without harmonics of its own, or left before they
    // could be judged: the relations below are taken for rumble while the tone lasts.
    bool RefusedBelow = false;
    bool Confirmed = false;  // the finder has named Relation twice in a row since the channels started

    Channel Channels[MaxHarmonics];
    // Each channel's oscillator at k·F and the four poles of its low-pass, as arrays across
    // the channels: the loop over them runs for every input sample.
    struct Mixers {
        double oscRe[MaxHarmonics], oscIm[MaxHarmonics];
        double stepRe[MaxHarmonics], stepIm[MaxHarmonics];
        double re[4][MaxHarmonics], im[4][MaxHarmonics];
    };
    Mixers Mix = {};
    int ChannelCount = 0;
    double FilterCoefficient = 0.0;
    double FilterCorner = 0.0;  // Hz
    double PowerCoefficient = 0.0;

    std::size_t Hop;  // input samples per phase sample
    std::size_t EndCount;
    std::size_t InHop = 0;
    double HopEnergy = 0.0;
    double MeanSquare = 0.0;
    double Phase = 0.0;  // turns of the fundamental against F

    // Every channel's turns, a row of MaxHarmonics per hop, and those rows combined with
    // the channels' present weights. Combining the phase steps with the weights of their
    // own moment would let every change of weight (a harmonic counted or not as its power
    // passes the threshold) fix the channels' momentary phase noise in the sum for good.
    double* ChannelTurns;
    double* History;
    double* EntryWeights;  // of the stretch being fitted
    int WanderAge = 0;  // updates since the channels' wander was measured
    std::size_t HistorySize;
    std::size_t HistoryPos = 0;
    std::size_t Available = 0;  // entries since the last restart, capped at HistorySize
    std::size_t Settled = 0;  // entries in the current steady stretch
    std::size_t StretchAge = 0;  // entries since the steady stretch began, not capped
    double OnsetDecay = 0.0;
    bool OnsetStretch = false;  // the steady stretch began as a pitch was heard, not at a change of it
    bool FillingRoom = false;  // ... and no tone was heard before it: the pipe started, the room fills
    std::size_t Listened = 0;  // samples since the target was set, up to an analysis frame
    bool HeardNothing = false;  // since the target was set, a whole frame held no tone
    double ScatterCoefficient = 0.0;
    int BlockHops = 1;
    std::size_t SettleEntries = 0;  // entries the low-pass takes to settle after a tone starts
    std::size_t StretchSettle = 0;  // of those, still ahead at the start of the steady stretch
    int InBlock = 0;
    std::size_t UpdateHops;
    std::size_t SinceUpdate = 0;
    int Departures = 0;
    // Harmonic power at every update over the last second.
    static constexpr std::size_t SwellSize = 100;
    double Swell[SwellSize] = {};
    std::size_t SwellPos = 0;
    double HarmonicPower = 0.0;
    double Wander = 0.0;  // RMS phase residual of the steady stretch, turns
    double SteadyWander = 0.0;  // Wander of the last stretch that grew steady before the pipe moved, ...
    bool MovedUp = false;  // ... and whether it moved up then
    bool WasValid = false;
    static constexpr int HeldReadings = 10;  // a tenth of a second of updates
    double RecentCents[HeldReadings] = {};
    int RecentPos = 0;
    int RecentCount = 0;  // of those, shown since the reading last went away

    Measurement Result;
};
