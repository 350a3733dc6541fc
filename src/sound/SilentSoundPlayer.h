#pragma once

#include "sound/SoundPlayer.h"

// Plays nothing and keeps the volume it is given; used when no sound server is set up.
// Threading: user-interface thread only.
class SilentSoundPlayer : public SoundPlayer {
public:
    bool PlayLoop(const unsigned char* image, std::size_t size) override;
    void Stop() override;
    std::uint32_t Volume() override;
    void SetVolume(std::uint32_t leftAndRight) override;
    std::string Problem() const override;

private:
    std::uint32_t CurrentVolume = 0xFFFFFFFFu;
};
