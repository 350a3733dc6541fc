#include "sound/SilentSoundPlayer.h"

bool SilentSoundPlayer::PlayLoop(const unsigned char*, std::size_t)
{
    return true;
}

void SilentSoundPlayer::Stop()
{
}

std::uint32_t SilentSoundPlayer::Volume()
{
    return CurrentVolume;
}

void SilentSoundPlayer::SetVolume(std::uint32_t leftAndRight)
{
    CurrentVolume = leftAndRight;
}

std::string SilentSoundPlayer::Problem() const
{
    return {};
}
