#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A fixed ring of float samples between one producer and one consumer that
// never lock, block or allocate after construction. When full, the producer
// drops the samples that do not fit and counts them.
// Threading: Write and WriteSilence on one thread, Read, Available and Discard
// on one other thread (or the same); Capacity and Dropped on any thread.
class SampleRing {
public:
    // capacity is rounded up to a power of two.
    explicit SampleRing(std::size_t capacity);

    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    std::size_t Capacity() const { return Mask + 1; }

    // Returns how many of count samples were stored.
    std::size_t Write(const float* samples, std::size_t count);
    std::size_t WriteSilence(std::size_t count);

    // Moves up to max of the oldest samples to dst and returns how many.
    std::size_t Read(float* dst, std::size_t max);
    std::size_t Available() const;
    // Throws away everything stored so far.
    void Discard();

    // Samples dropped because the consumer fell a whole ring behind.
    std::uint64_t Dropped() const { return DroppedCount.load(std::memory_order_relaxed); }

private:
    std::size_t Put(const float* samples, std::size_t count);

    std::unique_ptr<float[]> Buffer;
    std::size_t Mask;
    // Samples written and read since construction; they only grow.
    alignas(64) std::atomic<std::size_t> Head{0};
    alignas(64) std::atomic<std::size_t> Tail{0};
    alignas(64) std::atomic<std::uint64_t> DroppedCount{0};
};
