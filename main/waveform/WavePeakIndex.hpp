#pragma once
// WavePeakIndex: the peak pyramid of one channel. Level 0 holds the minimum, maximum and sum of
// squares of every block of 256 samples; each level above combines pairs of the level below,
// until a level holds one entry. The statistics of any sample range then cost at most 510
// samples scanned plus two entries per level, whatever the range's length, which lets the
// waveform canvas ask once per pixel column at every render.
//
// Building reads every sample once (a few ms per minute of audio); the levels add about 3 % of
// the audio's bytes. Counts and indexes are 64-bit: a 3-hour channel at 192 kHz passes 2^31
// samples. A built index is immutable: any thread may read it; building may run on any thread.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tq {

struct WavePeakStatistics {
    float minimum = 0;
    float maximum = 0;
    double rms = 0;
};

class WavePeakIndex {
  public:
    static constexpr int64_t blockSize = 256;

    // The index of an empty channel: one empty level in each array.
    WavePeakIndex();
    explicit WavePeakIndex(std::span<const float> samples);

    // Minimum, maximum and RMS over samples start ..< end. A start below 0 counts as 0, an end
    // past the count as the count; an empty or inverted range gives (0, 0, 0). `samples` must be
    // the channel the index was built from (a shorter one is read only as far as it goes).
    WavePeakStatistics statistics(std::span<const float> samples, int64_t start, int64_t end) const;

    // Minimum and maximum alone, as statistics() gives them: what a waveform column needs, without
    // reading the sums.
    std::pair<float, float> extremes(std::span<const float> samples, int64_t start, int64_t end) const;

    // Asks the processor to fetch what extremes() of this range will read, so that a caller walking
    // ranges in order overlaps the fetch of the next range with the work on this one.
    void prefetch(std::span<const float> samples, int64_t start, int64_t end) const;

    // The samples the index was built from.
    int64_t count() const { return count_; }
    // Bytes held by the levels.
    int64_t bytes() const;

    // Level 0: per block of 256 samples (the last may be short); level k+1 pairs of level k, an
    // odd last entry standing alone. All three have the same number of levels and lengths.
    std::vector<std::vector<float>> lows;
    std::vector<std::vector<float>> highs;
    std::vector<std::vector<double>> sums;

  private:
    template <bool withSum>
    WavePeakStatistics gather(std::span<const float> samples, int64_t start, int64_t end) const;
    int64_t count_ = 0;
};

} // namespace tq
