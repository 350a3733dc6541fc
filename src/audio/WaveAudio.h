#pragma once

#include "audio/WaveImage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The tone generator: output format, one period of the current stop's waveform,
// the four WAV images (8/16 bits, mono/stereo) and the device volume as a step.
// It is over a megabyte: the owner allocates it once on the heap (Create()).
// Threading: user-interface thread only; the sound player copies each image it
// is given, so rendering into an image while its previous tone plays is safe.
class WaveAudio {
public:
    static constexpr std::uint32_t TableSize = 32768;

    // Starts at 44100 Hz, one channel, 8 bits, gain 1.0 and the Fluit table,
    // so that a rejected stored setting leaves a usable format in force.
    WaveAudio();
    virtual ~WaveAudio();

    static std::unique_ptr<WaveAudio> Create();

    // False, and the format unchanged, for a value the images cannot take.
    bool SetChannels(unsigned nChannels);
    bool SetSampleRate(unsigned Samplerate);
    void SetBitsperSample(unsigned BitsperSample);
    void SetVolume(double Volume);
    void FillWaveTable(unsigned Index);

    // The device volume as a step 0..16 (17 steps of 4096 per channel word).
    int waveOutGetVolume16();
    void waveOutSetVolume16(int V16);

    // Renders the tone of Freq Hz for key KeyNo into the image of the current
    // format and hands it to the sound player to loop; returns at once.
    void Play(double Freq, int KeyNo);
    void Play8M(double Freq);
    void Play8S(double Freq, double Vleft, double Vright);
    void Play16M(double Freq);
    void Play16S(double Freq, double Vleft, double Vright);

    // The last tone handed to the player: its loop length in frames and the
    // image as given (header and loop data). Zero and nullptr before the first.
    unsigned LoopLength() const { return LastLoopFrames; }
    const unsigned char* LastImage() const { return LastImageStart; }
    std::size_t LastImageSize() const { return LastImageBytes; }

    WaveImage8M Wave8M;
    WaveImage8S Wave8S;
    WaveImage16M Wave16M;
    WaveImage16S Wave16S;
    double WaveTable[TableSize];
    std::uint32_t Samplerate;
    std::uint32_t Channels;
    std::uint32_t BitsperSample;
    double Volume;

private:
    template <typename Image, typename Convert>
    void Render(Image& image, double Freq, Convert convert);

    unsigned LastLoopFrames = 0;
    const unsigned char* LastImageStart = nullptr;
    std::size_t LastImageBytes = 0;
};
