#pragma once

#include <cstddef>

// Looks at the spectrum of the last 0.17 s of input and decides which multiple
// of the target frequency the pipe's fundamental lies near (a quarter to four
// times, or a twelfth up or down), and how much of the sound is such a tone.
// A relation below the target must show lines of its own between the target's
// harmonics (a blower's rumble fills that denser comb as well), and only other
// lines, not noise, count against the relation chosen.
// Uses FFTW; all buffers and the plan are made in the constructor.
// Threading: one thread at a time; construct and destroy where FFTW plans may be made.
class PitchRelationFinder {
public:
    struct Relation {
        int octave;
        int twelfth;
        double ratio;
    };
    static constexpr int RelationCount = 7;
    static constexpr int Unison = 3;  // the index of the target itself
    // Highest fundamental first: the order in which the choice is made.
    static const Relation Relations[RelationCount];
    // For a relation below the target, the least whole multiple of its fundamental that is
    // another relation's: its harmonics that are not multiples of that one are its own. 1 for
    // any other relation.
    static int OwnMultiple(int index);

    explicit PitchRelationFinder(double sampleRate);
    ~PitchRelationFinder();
    PitchRelationFinder(const PitchRelationFinder&) = delete;
    PitchRelationFinder& operator=(const PitchRelationFinder&) = delete;

    // Forgets the input heard so far.
    void SetTarget(double hz);
    // Adds one sample; returns true when this completed a new analysis.
    bool Push(float sample)
    {
        Ring[RingPos] = sample;
        RingPos = (RingPos + 1) & (FrameSize - 1);
        if (++SinceFrame < Hop)
            return false;
        SinceFrame = 0;
        Analyse();
        return true;
    }

    // Index into Relations of the last analysis.
    int RelationIndex() const { return Chosen; }
    // Share of the band's energy in the harmonics of the chosen relation, above the noise floor, 0..1.
    double Tonality() const { return TonalityValue; }
    std::size_t FrameLength() const { return FrameSize; }
    // Variance per sample of the white noise under the sound, from the band's quietest bins.
    double NoiseVariance() const { return NoiseVarianceValue; }
    // Share of the energy of the lines up to the top of the relations' band that the chosen
    // relation's harmonics hold, 0..1: far less than all when the pipe sounds between the
    // relations and only some of its harmonics fall on the chosen one's.
    double Explained() const { return ExplainedValue; }

private:
    void Analyse();
    // Less the band's noise floor per bin, or `floor` everywhere.
    double CombEnergy(double fundamental, double fMax, bool underBandFloor, double floor) const;
    // The fundamental near `fundamental` whose harmonics' own bins hold the most power up to
    // fMax: where the lines lie, to the bin.
    double LineFundamental(double fundamental, double fMax) const;
    // How far the own harmonics of relation `index` (below the target) stand out as lines:
    // their bins' power over that of the bins midway to their neighbours; about 1 for noise.
    double OwnLineContrast(int index, double fMax) const;
    // What bin j holds as a line: its power above LineFloor times the noise floor there
    // (`floor`, or the band's where that is higher), or nothing.
    double LineExcess(long j, double floor) const;
    // For a relation above the target: the power of the lines (bins well above the noise
    // floor where they lie) on the target's harmonics that are not the relation's.
    double MissedTargetLines(int index, double fMax, double floor) const;
    // Power of the lines (bins well above the noise floor where they lie) between the
    // harmonics of `fundamental`, from bin lo up to fMax.
    double LinesBetween(double fundamental, double fMax, std::size_t lo, double floor) const;
    // The noise floor per bin over bins from..to-1: their quietest quarter, over ln(4/3),
    // since the bins of white noise are exponentially distributed.
    double QuietFloor(std::size_t from, std::size_t to);
    // Fills BandFloor over bins lo..hi from the quietest quarter of each half octave.
    void FindBandFloor(std::size_t lo, std::size_t hi);

    double Rate;
    double Target = 0.0;
    std::size_t FrameSize;
    std::size_t Hop;
    std::size_t RingPos = 0;
    std::size_t SinceFrame = 0;
    float* Ring;
    double* Window;
    double* In;
    double* Power;
    double* Sorted;  // the band's powers, partly ordered to find the noise floor
    double* BandFloor;  // per bin
    // Power and BandFloor summed over the bins below each bin: the combs' windows, summed
    // at every offset tried, are differences of these.
    double* PowerSum;
    double* FloorSum;
    // What the comb's window of five bins centred on each bin holds, less the band's floor
    // or the flat one: where the harmonics lie more than six bins apart no window overlaps
    // the next, and the comb sums these alone.
    double* BandExcess;
    double* FlatExcess;
    void* Out;
    void* Plan;
    int Chosen = Unison;
    double TonalityValue = 0.0;
    double NoiseVarianceValue = 0.0;
    double ExplainedValue = 0.0;
};
