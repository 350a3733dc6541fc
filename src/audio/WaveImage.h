#pragma once

#include <cstddef>
#include <cstdint>

// One in-memory RIFF/WAVE file: the 44-byte PCM header directly followed by
// room for FrameCapacity frames, as one block so it can be handed over whole.
// Threading: plain data; used on the user-interface thread only.
template <typename Sample, unsigned ChannelCount>
struct WaveImage {
    static constexpr std::uint32_t FrameCapacity = 100000;
    static constexpr std::uint32_t HeaderSize = 44;
    static constexpr unsigned ChannelsPerFrame = ChannelCount;
    static constexpr unsigned BlockSize = sizeof(Sample) * ChannelCount;

    unsigned char Header[HeaderSize] = {};
    Sample Data[FrameCapacity * ChannelCount] = {};

    // The whole file as bytes, header first.
    const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(this); }
};

using WaveImage8M = WaveImage<std::uint8_t, 1>;
using WaveImage8S = WaveImage<std::uint8_t, 2>;
using WaveImage16M = WaveImage<std::int16_t, 1>;
using WaveImage16S = WaveImage<std::int16_t, 2>;

static_assert(offsetof(WaveImage16S, Data) == WaveImage16S::HeaderSize, "samples follow the header directly");
static_assert(offsetof(WaveImage8M, Data) == WaveImage8M::HeaderSize, "samples follow the header directly");
static_assert(sizeof(WaveImage16S) == 44 + 400000, "one contiguous block");
static_assert(sizeof(WaveImage8M) == 44 + 100000, "one contiguous block");
