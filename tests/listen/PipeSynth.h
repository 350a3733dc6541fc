#pragma once

#include <mutex>
#include <random>
#include <vector>

// Synthetic organ pipes heard through a microphone in a church, for measuring
// the pitch meter: a harmonic tone with a slow wobble of the wind, a room
// (direct sound plus an exponentially decaying noise tail) and white noise.
enum class PipeKind {
    Principal,  // open flue: harmonics falling 6 dB each
    StoppedFlute,  // odd harmonics only
    Reed,  // weak fundamental, strong harmonics up to the tenth
};

struct PipeVoice {
    PipeKind kind = PipeKind::Principal;
    double frequency = 440.0;
    double amplitude = 1.0;
    // From this many seconds after the output starts the pipe moves to frequencyAfter, at
    // once or, as a tuner drives a slide or cone, evenly over changeSeconds.
    double changeAt = -1.0;
    double frequencyAfter = 0.0;
    double changeSeconds = 0.0;
};

struct PipeScene {
    double sampleRate = 48000.0;
    double seconds = 2.0;  // length of the output
    double silenceBefore = 0.0;  // the pipes start this late in the output ...
    double soundingBefore = 0.0;  // ... or had already sounded this long when it starts
    std::vector<PipeVoice> voices;
    double level = 0.1;  // RMS of the sound without noise, full scale 1
    double snrDb = 20.0;  // noise against that RMS; with no voices, noise at level / 10^(snr/20)
    double noiseCorner = 0.0;  // Hz: the noise through two poles there, a blower's rumble; 0 for white
    bool room = true;
    double rt60 = 2.0;
    double directToReverbDb = 0.0;  // energy of the direct sound against the whole tail
    double wobble = 0.05;  // relative depth of the wind's amplitude wobble
    unsigned seed = 1;
};

// The relative amplitude of harmonic k (from 1) of a pipe of this kind.
double HarmonicAmplitude(PipeKind kind, int k);
// Where the room's tail starts after the direct sound.
inline constexpr double RoomPreDelaySeconds = 0.01;
// The room's impulse response at the scene's rate: the direct sound (1) and, after the
// pre-delay, a tail of Gaussian noise decaying by 60 dB in rt60, directToReverbDb below it.
std::vector<double> RoomResponse(const PipeScene& scene, std::mt19937& rng);

// The microphone signal; seconds × sampleRate samples. Safe to call on several threads at once.
std::vector<float> RenderPipes(const PipeScene& scene);
// Held while FFTW plans are made or destroyed, by RenderPipes and by callers that make
// them on several threads (a PitchMeter's construction and destruction).
std::mutex& FftwPlanner();

// The frequency of key 0..55 (C to g''') in equal temperament at a'=440 and footage factor 2 (8').
double EqualKeyFrequency(int key, double rankFactor = 2.0);
// f × 2^(cents/1200).
double WithCents(double f, double cents);
