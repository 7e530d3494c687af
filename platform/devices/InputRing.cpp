#include "platform/devices/InputRing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

InputRing::InputRing(std::uint32_t channels, double rate, double seconds, std::uint32_t minimumChannels)
    : channels_(std::max<std::uint32_t>(channels, 1)) {
    const double samples = seconds * std::max(rate, 1.0) * std::max(minimumChannels, channels_);
    const double perSlot = double(kSlotFrames) * channels_;
    const size_t count = std::max<size_t>(2, size_t(std::ceil(samples / perSlot)) + 1);
    storage_.assign(count * size_t(perSlot), 0.0f);
    lengths_.assign(count, 0);
}

bool InputRing::push(const float* const* channels, std::uint32_t frames) {
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t needed = (frames + kSlotFrames - 1) / kSlotFrames;
    if (written - read + needed > lengths_.size()) {
        overflow_.store(true, std::memory_order_release);
        return false;
    }
    for (std::uint32_t offset = 0; offset < frames; offset += kSlotFrames, ++written) {
        const std::uint32_t count = std::min(kSlotFrames, frames - offset);
        const size_t slot = size_t(written % lengths_.size());
        float* target = storage_.data() + slot * size_t(kSlotFrames) * channels_;
        for (std::uint32_t c = 0; c < channels_; ++c)
            std::memcpy(target + size_t(c) * kSlotFrames, channels[c] + offset, count * sizeof(float));
        lengths_[slot] = count;
    }
    written_.store(written, std::memory_order_release);
    return true;
}

InputRing::Slot InputRing::front() const {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    if (read == written_.load(std::memory_order_acquire)) return {};
    const size_t slot = size_t(read % lengths_.size());
    return Slot{lengths_[slot], storage_.data() + slot * size_t(kSlotFrames) * channels_};
}

void InputRing::pop() {
    read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

} // namespace tq
