// A block of parameter words handed from the main thread to the render thread under a sequence
// counter. The writer makes the counter odd, exchanges the words one by one and makes it even
// again; the reader copies the words only while the counter is even and keeps the copy only if
// the counter did not move meanwhile. Neither side waits: an update that overlapped a copy is
// picked up at the reader's next block.
#pragma once

#include <atomic>
#include <cstdint>

namespace tq::live {

template <int Count> class SequencedWords {
  public:
    // Main thread: publishes words 0 .. min(count, Count) - 1; later words keep their values.
    void publish(const double* words, int count) noexcept {
        const int n = count < Count ? count : Count;
        sequence_.fetch_add(1);
        for (int i = 0; i < n; ++i)
            words_[i].exchange(words[i]);
        sequence_.fetch_add(1);
    }

    // Render thread: copies the published words into `snapshot` when they changed since the last
    // successful copy and no write overlapped; answers whether `snapshot` now holds new words.
    // `scratch` is the caller's buffer of Count words, so nothing is allocated here.
    bool refresh(double* snapshot, double* scratch) noexcept {
        const uint64_t first = sequence_.load();
        if ((first & 1u) != 0 || (hasCopy_ && first == copied_)) return false;
        for (int i = 0; i < Count; ++i)
            scratch[i] = words_[i].load();
        if (sequence_.load() != first) return false;
        for (int i = 0; i < Count; ++i)
            snapshot[i] = scratch[i];
        copied_ = first;
        hasCopy_ = true;
        return true;
    }

    uint64_t sequence() const noexcept { return sequence_.load(); }

  private:
    std::atomic<double> words_[Count]{};
    std::atomic<uint64_t> sequence_{0};
    // Reader side only.
    uint64_t copied_ = 0;
    bool hasCopy_ = false;
};

} // namespace tq::live
