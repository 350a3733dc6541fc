#include "sound/SampleRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

SampleRing::SampleRing(std::size_t capacity) : Mask(std::bit_ceil(std::max<std::size_t>(capacity, 2)) - 1)
{
    Buffer = std::make_unique<float[]>(Mask + 1);
}

std::size_t SampleRing::Write(const float* samples, std::size_t count)
{
    return Put(samples, count);
}

std::size_t SampleRing::WriteSilence(std::size_t count)
{
    return Put(nullptr, count);
}

std::size_t SampleRing::Put(const float* samples, std::size_t count)
{
    const std::size_t head = Head.load(std::memory_order_relaxed);
    const std::size_t tail = Tail.load(std::memory_order_acquire);
    const std::size_t stored = std::min(count, Capacity() - (head - tail));
    const std::size_t start = head & Mask;
    const std::size_t first = std::min(stored, Capacity() - start);
    if (samples) {
        std::memcpy(&Buffer[start], samples, first * sizeof(float));
        std::memcpy(&Buffer[0], samples + first, (stored - first) * sizeof(float));
    } else {
        std::fill_n(&Buffer[start], first, 0.0f);
        std::fill_n(&Buffer[0], stored - first, 0.0f);
    }
    Head.store(head + stored, std::memory_order_release);
    if (stored < count)
        DroppedCount.fetch_add(count - stored, std::memory_order_relaxed);
    return stored;
}

std::size_t SampleRing::Read(float* dst, std::size_t max)
{
    const std::size_t tail = Tail.load(std::memory_order_relaxed);
    const std::size_t head = Head.load(std::memory_order_acquire);
    const std::size_t taken = std::min(max, head - tail);
    const std::size_t start = tail & Mask;
    const std::size_t first = std::min(taken, Capacity() - start);
    std::memcpy(dst, &Buffer[start], first * sizeof(float));
    std::memcpy(dst + first, &Buffer[0], (taken - first) * sizeof(float));
    Tail.store(tail + taken, std::memory_order_release);
    return taken;
}

std::size_t SampleRing::Available() const
{
    return Head.load(std::memory_order_acquire) - Tail.load(std::memory_order_relaxed);
}

void SampleRing::Discard()
{
    Tail.store(Head.load(std::memory_order_acquire), std::memory_order_release);
}
