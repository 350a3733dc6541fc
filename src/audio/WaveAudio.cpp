#include "audio/WaveAudio.h"

#include "audio/SampleRates.h"
#include "audio/Waveforms.h"
#include "platform/VectorState.h"
#include "settings/SettingsTable.h"
#include "sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

void PutTag(unsigned char* at, const char* tag)
{
    std::memcpy(at, tag, 4);
}

void Put16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value)
{
    Put16(at, value & 0xFFFFu);
    Put16(at + 2, value >> 16);
}

std::uint8_t To8(double v)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v * 127.0 + 128.0) & 255u);
}

std::int16_t To16(double v)
{
    return static_cast<std::int16_t>(static_cast<std::int32_t>(v * 32767.0));
}

// How far the phase at the end of a loop may lie from its nearest whole
// period, as a fraction of that many periods: the loop then sounds within
// 0.01 cent (2^(0.01/1200) - 1) of the frequency asked for.
constexpr double PeriodTolerance = 5.776e-6;
// And within this many hertz, so that a beat against a pipe (a celeste
// offset) is exact to a thousandth of a hertz also high up the compass.
constexpr double HertzTolerance = 0.0002;

// Table entries between the phase at the end of a loop of this length and
// the nearest whole period. The phase stays below 2^32 at every playable
// frequency, as it does for the table index.
double PhaseError(double s, std::uint32_t length)
{
    const double phase = s * length;
    const double past = phase - static_cast<double>(static_cast<std::uint32_t>(phase) & ~32767u);
    return past < 32768.0 - past ? past : 32768.0 - past;
}

}  // namespace

WaveAudio::WaveAudio()
{
    using namespace SettingsTable;
    SetBitsperSample(unsigned(Of(Bits).Default));
    SetChannels(unsigned(Of(Chan).Default));
    SetVolume(1.0);
    SetSampleRate(unsigned(Of(Srate).Default));
    FillWaveTable(unsigned(Of(Wave).Default));
}

WaveAudio::~WaveAudio() = default;

std::unique_ptr<WaveAudio> WaveAudio::Create()
{
    return std::make_unique<WaveAudio>();
}

bool WaveAudio::SetChannels(unsigned nChannels)
{
    if (nChannels != 1 && nChannels != 2)
        return false;
    Channels = nChannels;
    return true;
}

bool WaveAudio::SetSampleRate(unsigned Samplerate)
{
    if (!SampleRates::Contains(Samplerate))
        return false;
    this->Samplerate = Samplerate;
    Put32(Wave8M.Header + 24, Samplerate);
    Put32(Wave8S.Header + 24, Samplerate);
    Put32(Wave16M.Header + 24, Samplerate);
    Put32(Wave16S.Header + 24, Samplerate);
    return true;
}

void WaveAudio::SetBitsperSample(unsigned BitsperSample)
{
    this->BitsperSample = BitsperSample;
}

void WaveAudio::SetVolume(double Volume)
{
    this->Volume = Volume;
}

void WaveAudio::FillWaveTable(unsigned Index)
{
    if (Index >= Waveforms::Count)
        return;
    VectorState::Clean();
    const double twoPi = 4.0 * std::asin(1.0);
    const auto sample = Waveforms::Rows[Index].Sample;
    for (std::uint32_t n = 0; n < TableSize; ++n)
        WaveTable[n] = sample(n / (32768.0 / twoPi), n);
}

int WaveAudio::waveOutGetVolume16()
{
    const std::uint32_t left = Sound::waveOutGetVolume() & 0xFFFFu;
    return static_cast<int>((left + 1) / 4096);
}

void WaveAudio::waveOutSetVolume16(int V16)
{
    std::uint32_t word = 0;
    if (V16 != 0)
        word = static_cast<std::uint32_t>(V16 * 4096 - 1) & 0xFFFFu;
    Sound::waveOutSetVolume(word | (word << 16));
}

void WaveAudio::Play(double Freq, int KeyNo)
{
    if (BitsperSample != 8 && BitsperSample != 16)
        return;
    if (Channels == 1) {
        // Mono output carries no gain.
        if (BitsperSample == 8)
            Play8M(Freq);
        else
            Play16M(Freq);
        return;
    }
    // Even keys lean left, odd keys right; both draw toward the middle as the key rises.
    double Vleft, Vright;
    if (KeyNo % 2 == 0) {
        Vleft = Volume * (1.0 - KeyNo / 120.0);
        Vright = Volume * (0.25 + KeyNo / 240.0);
    } else {
        Vleft = Volume * (0.25 + KeyNo / 240.0);
        Vright = Volume * (1.0 - KeyNo / 120.0);
    }
    if (BitsperSample == 8)
        Play8S(Freq, Vleft, Vright);
    else
        Play16S(Freq, Vleft, Vright);
}

void WaveAudio::Play8M(double Freq)
{
    Render(Wave8M, Freq, [](std::uint8_t* frame, double t) { frame[0] = To8(t); });
}

void WaveAudio::Play8S(double Freq, double Vleft, double Vright)
{
    Render(Wave8S, Freq, [Vleft, Vright](std::uint8_t* frame, double t) {
        frame[0] = To8(Vleft * t);
        frame[1] = To8(Vright * t);
    });
}

void WaveAudio::Play16M(double Freq)
{
    Render(Wave16M, Freq, [](std::int16_t* frame, double t) { frame[0] = To16(t); });
}

void WaveAudio::Play16S(double Freq, double Vleft, double Vright)
{
    Render(Wave16S, Freq, [Vleft, Vright](std::int16_t* frame, double t) {
        frame[0] = To16(Vleft * t);
        frame[1] = To16(Vright * t);
    });
}

// Renders frame after frame until the last seven reference samples repeat
// those of frames 3..9 after a whole number of periods, so the loop restarts
// seamlessly at its own pitch. Failing that, takes the length whose whole
// number of periods comes closest to the pitch and renders it at that pitch.
template <typename Image, typename Convert>
void WaveAudio::Render(Image& image, double Freq, Convert convert)
{
    using Sample = std::remove_cvref_t<decltype(image.Data[0])>;
    constexpr unsigned channels = Image::ChannelsPerFrame;
    constexpr std::uint32_t capacity = Image::FrameCapacity;

    VectorState::Clean();
    Sample* const data = image.Data;
    const double* const table = WaveTable;
    auto reference = [data](std::uint32_t frame) { return data[std::size_t(frame) * channels]; };

    // Table entries per frame; the phase is recomputed from n every frame so no error accumulates.
    const double s = (Freq / Samplerate) * 32768.0;
    const std::uint32_t minimum = Samplerate / 10;
    const double tolerance = std::min(PeriodTolerance, HertzTolerance / Freq);
    std::uint32_t L = capacity;

    for (std::uint32_t n = 0; n < capacity; ++n) {
        convert(data + n * channels, table[static_cast<std::uint32_t>(s * n) & (TableSize - 1)]);
        const std::uint32_t m = n + 1;
        if (m <= minimum || reference(m - 1) != reference(9))
            continue;
        unsigned matched = 1;
        while (matched < 7 && reference(m - 1 - matched) == reference(9 - matched))
            ++matched;
        if (matched < 7)
            continue;
        // Equal samples alone can also meet at another point of the period
        // (near a zero crossing at a small gain in 8 bits, say).
        const double periods = std::round(s * (m - 10) / 32768.0);
        if (periods >= 1.0 && PhaseError(s, m - 10) <= tolerance * 32768.0 * periods) {
            L = m - 10;
            break;
        }
    }

    if (L == capacity) {
        // No seamless repeat within the image near enough to the pitch (common
        // in 16 bits, where seven samples rarely recur exactly): the length
        // whose whole number of periods comes closest to the pitch, rendered
        // again at exactly that many periods so that it restarts seamlessly.
        // For a number of periods the closest lengths lie either side of it
        // in frames.
        const std::uint32_t shortest = minimum - 9, longest = capacity - 10;
        const double perFrame = Freq / Samplerate;
        double bestError = 2.0;
        double bestPeriods = 1.0;
        L = shortest;
        for (double k = std::max(1.0, std::floor(shortest * perFrame)); k <= std::ceil(longest * perFrame); ++k) {
            const double below = std::floor(k / perFrame);
            for (const double length : {below, below + 1.0}) {
                if (length < shortest || length > longest)
                    continue;
                const double error = std::fabs(k / length - perFrame);
                if (error < bestError) {
                    bestError = error;
                    bestPeriods = k;
                    L = static_cast<std::uint32_t>(length);
                }
            }
        }
        const double exact = bestPeriods * 32768.0 / L;
        for (std::uint32_t n = 0; n < L + 10; ++n)
            convert(data + n * channels, table[static_cast<std::uint32_t>(exact * n) & (TableSize - 1)]);
    }

    const std::uint32_t blockSize = Image::BlockSize;
    const std::uint32_t dataSize = L * blockSize;
    unsigned char* const header = image.Header;
    PutTag(header + 0, "RIFF");
    Put32(header + 4, 36 + dataSize);
    PutTag(header + 8, "WAVE");
    PutTag(header + 12, "fmt ");
    Put32(header + 16, 16);
    Put16(header + 20, 1);
    Put16(header + 22, channels);
    Put32(header + 28, Samplerate * blockSize);
    Put16(header + 32, blockSize);
    Put16(header + 34, sizeof(Sample) * 8);
    PutTag(header + 36, "data");
    Put32(header + 40, dataSize);

    LastLoopFrames = L;
    LastImageStart = image.Bytes();
    LastImageBytes = Image::HeaderSize + dataSize;
    Sound::sndPlaySoundA(LastImageStart, LastImageBytes, Sound::SND_ASYNC | Sound::SND_MEMORY | Sound::SND_LOOP);
}
