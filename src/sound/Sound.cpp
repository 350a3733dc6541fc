#include "sound/Sound.h"

#include "sound/SilentSoundPlayer.h"

namespace {
SilentSoundPlayer silence;
SoundPlayer* currentPlayer = &silence;
}

bool Sound::sndPlaySoundA(const unsigned char* image, std::size_t size, unsigned)
{
    if (!image) {
        currentPlayer->Stop();
        return true;
    }
    return currentPlayer->PlayLoop(image, size);
}

std::uint32_t Sound::waveOutGetVolume()
{
    return currentPlayer->Volume();
}

void Sound::waveOutSetVolume(std::uint32_t leftAndRight)
{
    currentPlayer->SetVolume(leftAndRight);
}

SoundPlayer* Sound::SetPlayer(SoundPlayer* player)
{
    SoundPlayer* previous = currentPlayer == &silence ? nullptr : currentPlayer;
    currentPlayer = player ? player : &silence;
    return previous;
}

SoundPlayer* Sound::Player()
{
    return currentPlayer;
}
