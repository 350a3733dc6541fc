#include "common/RecordingSoundPlayer.h"

#include "sound/Sound.h"

RecordingSoundPlayer::RecordingSoundPlayer() : Previous(Sound::SetPlayer(this))
{
}

RecordingSoundPlayer::~RecordingSoundPlayer()
{
    Sound::SetPlayer(Previous);
}

bool RecordingSoundPlayer::PlayLoop(const unsigned char* image, std::size_t size)
{
    ++Plays;
    Image.assign(image, image + size);
    return true;
}

void RecordingSoundPlayer::Stop()
{
    ++Stops;
}

std::uint32_t RecordingSoundPlayer::Volume()
{
    return CurrentVolume;
}

void RecordingSoundPlayer::SetVolume(std::uint32_t leftAndRight)
{
    CurrentVolume = leftAndRight;
    VolumesSet.push_back(leftAndRight);
}

std::string RecordingSoundPlayer::Problem() const
{
    return ProblemText;
}

std::uint32_t RecordingSoundPlayer::HeaderField(std::size_t offset, std::size_t bytes) const
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes && offset + i < Image.size(); ++i)
        value |= std::uint32_t(Image[offset + i]) << (8 * i);
    return value;
}
