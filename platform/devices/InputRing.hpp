#pragma once
// InputRing: the lock-free single-producer, single-consumer ring between an input stream's
// callback and the thread that writes what it captured. Its slots (up to kSlotFrames frames of
// every channel, non-interleaved) are allocated at construction, so pushing never allocates,
// locks or waits: a push into a full ring drops the audio and raises the sticky overflow flag,
// which the consumer turns into a failure.
//
// Threads: push() on the producer only, front()/pop() on the consumer only.
#include <atomic>
#include <cstdint>
#include <vector>

namespace tq {

class InputRing {
  public:
    static constexpr std::uint32_t kSlotFrames = 1024;

    // Room for at least `seconds` of `minimumChannels` channels at `rate` (and one slot at least).
    InputRing(std::uint32_t channels, double rate, double seconds, std::uint32_t minimumChannels);

    // Copies `frames` frames (any count: longer periods take several slots) of the channel arrays.
    // False when it did not fit; the overflow flag is then raised.
    bool push(const float* const* channels, std::uint32_t frames);

    struct Slot {
        std::uint32_t frames = 0;
        const float* channel(std::uint32_t index) const { return data + size_t(index) * kSlotFrames; }
        const float* data = nullptr;
    };
    // The oldest slot; none (frames 0) when the ring is empty.
    Slot front() const;
    void pop();

    bool overflowed() const { return overflow_.load(std::memory_order_acquire); }
    std::uint32_t channels() const { return channels_; }
    std::uint32_t slotCount() const { return std::uint32_t(lengths_.size()); }

  private:
    std::uint32_t channels_;
    std::vector<float> storage_;
    std::vector<std::uint32_t> lengths_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<bool> overflow_{false};
};

} // namespace tq
