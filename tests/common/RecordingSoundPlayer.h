#pragma once

#include "sound/SoundPlayer.h"

#include <string>
#include <vector>

// Keeps a copy of every image it is asked to loop and the volume it is given,
// instead of sounding anything. Installs itself for its lifetime.
// Threading: user-interface thread only.
class RecordingSoundPlayer : public SoundPlayer {
public:
    RecordingSoundPlayer();
    ~RecordingSoundPlayer() override;

    bool PlayLoop(const unsigned char* image, std::size_t size) override;
    void Stop() override;
    std::uint32_t Volume() override;
    void SetVolume(std::uint32_t leftAndRight) override;
    std::string Problem() const override;

    // A little-endian field of the last image's header, e.g. (24, 4) for the rate.
    std::uint32_t HeaderField(std::size_t offset, std::size_t bytes) const;

    int Plays = 0;
    int Stops = 0;
    std::vector<unsigned char> Image;
    std::uint32_t CurrentVolume = 0;
    std::vector<std::uint32_t> VolumesSet;
    // What Problem() reports, as a sound server that cannot be reached would.
    std::string ProblemText;

private:
    SoundPlayer* Previous;
};
