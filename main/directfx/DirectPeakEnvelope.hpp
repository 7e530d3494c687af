#pragma once
// DirectPeakEnvelope: a peak-preserving overview of a clip for the before/after comparison: per
// channel, the lowest and the highest sample of every 256-frame block, each taken against 0, so
// every block's range holds the zero line and a one-sample transient is never lost. NaN samples
// never win a comparison.
//
// Building reads every sample once (vectorised; the lanes' order cannot change a min or a max, so
// the result is the same as a sample-by-sample pass). A built overview is an immutable value: any
// thread may build one, any thread may read it.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tq {

struct DirectPeakEnvelope {
    static constexpr int64_t blockFrames = 256;

    // Per channel, one value per block (the last block may be partial): ceil(n / 256) entries.
    std::vector<std::vector<float>> low;
    std::vector<std::vector<float>> high;
    // Frames of the first channel; 0 without channels.
    int64_t frames = 0;

    DirectPeakEnvelope() = default;
    explicit DirectPeakEnvelope(const std::vector<Channel>& channels);
    // The same, asking `cancelled` once at the start, before every block that starts at a multiple
    // of 4096 within its channel, and once at the end; nothing as soon as it answers true.
    static std::optional<DirectPeakEnvelope> make(const std::vector<Channel>& channels,
                                                  const CancelTest& cancelled);

    // (lowest, highest) of `channel` over frames start ..< end, widened to whole blocks, each
    // against 0. (0, 0) for a channel that does not exist, a negative or empty range, or a start
    // at or past the end.
    std::pair<float, float> bounds(int64_t channel, int64_t start, int64_t end) const;

    bool operator==(const DirectPeakEnvelope&) const = default;
};

} // namespace tq
