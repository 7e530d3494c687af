#pragma once
// Working buffers of long offline routines, made without holding up a cancel. A channel of five
// minutes is tens of megabytes: copying it, or even zero-filling a fresh buffer for it, takes long
// enough on a busy machine that a cancel asked meanwhile waits far longer than the passes' own
// polls every 4096 frames would let it. These helpers reserve the buffer (the pages of a large
// reservation are not touched) and fill it in stretches, asking the cancel test between them.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tq {

// Hands out work in stretches of at most `stride` samples and asks the cancel test before each
// stretch but the first (its caller has just asked). Once the test has answered true it hands out
// nothing more and is not asked again. One pacer may serve several buffers in turn; the count
// runs on across them, so small buffers add no polls.
class CancelPacer {
  public:
    static constexpr std::size_t stride = 32768;

    explicit CancelPacer(const CancelTest& cancelled) : cancelled_(cancelled) {}

    // How many of `wanted` samples to do next: at least one when wanted > 0, none after a cancel.
    std::size_t grant(std::size_t wanted) {
        if (stopped_) return 0;
        if (handed_ == stride) {
            if (cancelled_()) {
                stopped_ = true;
                return 0;
            }
            handed_ = 0;
        }
        const std::size_t n = std::min(wanted, stride - handed_);
        handed_ += n;
        return n;
    }

    bool stopped() const { return stopped_; }

  private:
    const CancelTest& cancelled_;
    std::size_t handed_ = 0;
    bool stopped_ = false;
};

// `from` cut to, or padded with silence up to, `length` samples; nothing when cancelled.
inline std::optional<Samples> pacedCopy(const Samples& from, std::size_t length, CancelPacer& pacer) {
    Samples copy;
    copy.reserve(length);
    const std::size_t copied = std::min(length, from.size());
    while (copy.size() < copied) {
        const std::size_t n = pacer.grant(copied - copy.size());
        if (n == 0) return std::nullopt;
        const auto at = from.begin() + std::ptrdiff_t(copy.size());
        copy.insert(copy.end(), at, at + std::ptrdiff_t(n));
    }
    while (copy.size() < length) {
        const std::size_t n = pacer.grant(length - copy.size());
        if (n == 0) return std::nullopt;
        copy.resize(copy.size() + n, 0.0f);
    }
    return copy;
}

} // namespace tq
