#pragma once

#include <cstddef>
#include <cstdint>

class SoundPlayer;

// The program's one way to the sound output, with the calls the tone code
// makes: loop an in-memory WAV image or stop, and read or set the volume.
// The installed SoundPlayer does the work; by default nothing sounds.
// Threading: user-interface thread only.
class Sound {
public:
    static constexpr unsigned SND_ASYNC = 1;
    static constexpr unsigned SND_MEMORY = 4;
    static constexpr unsigned SND_LOOP = 8;

    // image == nullptr stops the sound; otherwise loops the image of size bytes.
    static bool sndPlaySoundA(const unsigned char* image, std::size_t size, unsigned flags);
    static std::uint32_t waveOutGetVolume();
    static void waveOutSetVolume(std::uint32_t leftAndRight);

    // Installs player (not owned) and returns the previous one; nullptr restores silence.
    static SoundPlayer* SetPlayer(SoundPlayer* player);
    static SoundPlayer* Player();
};
