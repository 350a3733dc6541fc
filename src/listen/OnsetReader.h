#pragma once

#include <cmath>
#include <cstddef>

// Reads a pipe's pitch in the first second after it starts, while the room still fills:
// the offset that makes the complex sound of every harmonic most likely. Each harmonic is
// the direct sound times 1 + the room's part heard so far, a complex random walk whose
// steps fade with the reverberation, plus white noise; a Kalman filter over that walk gives
// the likelihood. The sound is linear in the room's part where its phase is not, so a
// harmonic the room nearly cancels counts for as little as it holds, and the phase's wraps
// do not enter. How loud the room is comes from the sound as well (the likeliest of a few).
// Each harmonic, mixed down by the caller, is averaged over triangles two blocks of whole
// periods of the fundamental long: their zeros are double at every harmonic, so a pipe well
// off the key leaks little into its neighbours' blocks, and unlike a low-pass there is
// nothing to settle after the onset.
// After the pipe is moved it reads the same way past the old pitch the room still rings
// with (AfterMove).
// Threading: one thread at a time; Add, Next, Offset and AfterMove neither allocate nor lock.
class OnsetReader {
public:
    static constexpr int MaxHarmonics = 12;

    explicit OnsetReader(double sampleRate);
    ~OnsetReader();
    OnsetReader(const OnsetReader&) = delete;
    OnsetReader& operator=(const OnsetReader&) = delete;

    // Starts anew on `harmonics` harmonics of `fundamental` Hz; 0 for none.
    void Start(double fundamental, int harmonics);

    // One input sample: every harmonic's mixed-down value re[j] + i·im[j], MaxHarmonics of
    // each, of which those past the harmonics started are summed block by block like the
    // rest but never read; then Next.
    void Add(const double* re, const double* im)
    {
        if (!Splitting) {
            // A fixed count, which the compiler runs two harmonics at a time.
            for (int j = 0; j < MaxHarmonics; ++j) {
                SumRe[j] += re[j];
                SumIm[j] += im[j];
                RampRe[j] += Place * re[j];
                RampIm[j] += Place * im[j];
            }
            return;
        }
        const double scale = 1.0 / BlockLength;
        const double rest = 1.0 - Share, place = 0.5 * rest * scale;
        for (int j = 0; j < MaxHarmonics; ++j) {
            SumRe[j] += Share * re[j];
            SumIm[j] += Share * im[j];
            RampRe[j] += Share * Place * re[j];
            RampIm[j] += Share * Place * im[j];
            // The triangle rising over the block before and falling over this one.
            FinishedRe[j] = (HaveLast ? LastRampRe[j] + SumRe[j] - RampRe[j] : SumRe[j]) * scale;
            FinishedIm[j] = (HaveLast ? LastRampIm[j] + SumIm[j] - RampIm[j] : SumIm[j]) * scale;
            LastRampRe[j] = RampRe[j];
            LastRampIm[j] = RampIm[j];
            SumRe[j] = rest * re[j];
            SumIm[j] = rest * im[j];
            RampRe[j] = rest * place * re[j];
            RampIm[j] = rest * place * im[j];
        }
    }
    void Next()
    {
        if (BlockLength <= 0.0)
            return;
        if (Splitting)
            EndBlock();
        else
            Filled += 1.0;
        ++SampleCount;
        const double room = BlockLength - Filled;
        Splitting = room < 1.0;
        Share = Splitting ? room : 1.0;
        Place = (Filled + 0.5 * Share) / BlockLength;
    }

    // The offset in Hz of the fundamental that makes the blocks since the onset most likely,
    // the onset being where the counted harmonics' power first reaches a quarter of its
    // present level within the last `withinSamples` of input; `guess` (from another reading)
    // is where the search starts until this reader has read the same onset before, and what
    // is returned while too little has been heard.
    // counted[j]: whether harmonic j stands clear of the noise (the onset is found on those;
    // the likelihood takes every harmonic); noiseVariance: of the input's white noise, per sample.
    double Offset(double guess, std::size_t withinSamples, const bool* counted, double noiseVariance);

    // The pipe was just noticed to have moved from `before` Hz off: from here AfterMove reads
    // the time since.
    void Moved(double before);
    // Seconds since Moved; infinite before it, or once the reader was started anew.
    double SinceMoved() const;
    // The offset in Hz that makes the blocks around the move most likely: before it the pipe
    // sounded steadily at `before`, the room with it; at the move, looked for within the
    // tenth of a second before it was noticed, the direct sound takes the new pitch at
    // once, while the room's tail still rings with the old one, fading as the reverberation
    // does, and takes the new one tap by tap. Arguments as for Offset.
    double AfterMove(double guess, const bool* counted, double noiseVariance);

private:
    struct Pass {
        double logLikelihood = 0.0, slope = 0.0, curvature = 0.0;
    };

    void EndBlock();
    // Noise from the input's white noise, the leak from the strongest harmonic and, for a
    // share `unmodelled` of each harmonic's power, what the model leaves out; Power, which
    // holds each harmonic's power, then holds its direct sound's, above that noise.
    void TakeNoise(double noiseVariance, double strongest, double unmodelled);
    // AfterMove's log-likelihood if the pipe moved `shift` blocks after the centre of block
    // `at` to `offset` Hz off, each harmonic j's old tail tails[j] times its power before the
    // move (MovePrefix holds the blocks before, Power each harmonic's power then); each[j], if given, gets harmonic j's share.
    double MoveLikelihood(double offset, std::size_t at, double shift, const double* tails, const bool* counted,
                          double* each = nullptr) const;
    // The log-likelihood of blocks [first, BlockCount) if the pipe were `offset` Hz off and
    // the room's tail `tail` times the direct sound's energy; or, with `derivatives`, only
    // its first two derivatives in the offset (up to the terms that do not depend on it).
    Pass Likelihood(double offset, double tail, std::size_t first, const bool* counted, bool derivatives) const;
    const double* Block(std::size_t b) const { return Blocks + (b % RingBlocks) * 2 * MaxHarmonics; }

    static constexpr std::size_t RingBlocks = 512;
    double Rate;
    double Fundamental = 0.0;
    int Harmonics = 0;
    double BlockLength = 0.0;  // samples
    double Filled = 0.0;  // samples of the current block
    bool Splitting = false;  // the next sample ends the current block
    double Share = 1.0;  // of the next sample in the current block
    double Place = 0.0;  // of the next sample in the current block, 0 to 1
    bool HaveLast = false;
    // Each harmonic's sums over the current block, the same weighed by the place in the
    // block (0 to 1), and that of the block before: arrays across the harmonics, for the
    // loop that runs every input sample.
    double SumRe[MaxHarmonics] = {}, SumIm[MaxHarmonics] = {};
    double RampRe[MaxHarmonics] = {}, RampIm[MaxHarmonics] = {};
    double LastRampRe[MaxHarmonics] = {}, LastRampIm[MaxHarmonics] = {};
    double FinishedRe[MaxHarmonics] = {}, FinishedIm[MaxHarmonics] = {};
    std::size_t SampleCount = 0;  // since the start
    std::size_t BlockCount = 0;  // since the start
    double* Blocks;  // a row per block: every harmonic's real parts, then its imaginary parts
    double* Fill;  // of each block since the onset: the share of the tail heard by then
    double* Power;  // each harmonic's direct sound (before the move, after one), for the likelihood
    double EarlyFill = 0.0;  // after the onset: the share of the tail heard while Power was taken
    double* Noise;  // on each harmonic's triangles
    double Tail = 0.25;  // the room's energy against the direct sound's, as last found
    double Reading = NAN;  // the last offset read, from the triangles from ReadingFirst on
    std::size_t ReadingFirst = 0;
    int SinceProfile = 0;
    // Since the pipe was last moved:
    bool MoveKnown = false;
    double Before = 0.0;  // Hz off before the move
    std::size_t MovedAt = 0;  // the sample at which it was noticed
    std::size_t MoveFrom = 0;  // the first block AfterMove reads
    std::size_t MoveBlock = 0;  // the block at which it moved, as last found, ...
    double MoveShift = 0.0;  // ... and where in it, in blocks from its centre
    double MoveTails[MaxHarmonics] = {};  // each harmonic's old tail against its power before the move
    double MoveOffset = 0.0;  // the last reading
    bool MoveSupported = false;  // the sound has shown the move
    int SinceMoveProfile = 0;
    // From MoveFrom on, each harmonic's blocks turned back by `Before` (complex), summed,
    // and their power summed: a row per block of every harmonic's real parts, imaginary
    // parts and powers.
    double* MovePrefix;
};
