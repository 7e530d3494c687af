#include "main/studio/SamplePeak.hpp"

#include "main/audio/clip/Avx2Kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

namespace {

// |x| as its bit pattern: for every value but NaN the unsigned order of these bits is the order
// of the magnitudes. NaN maps to 0 so that, as with a float comparison, it never wins.
inline uint32_t magnitudeBits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7fffffffu;
    return bits > 0x7f800000u ? 0u : bits;
}

inline float fromBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The largest magnitude of a block as bits, NaN ignored. Eight-float vectors in four accumulators
// (built for AVX2 and for the baseline, chosen at run time): a max over floats is exact, so the
// result does not depend on the order of the lanes.
using Floats = float __attribute__((vector_size(32)));
using Bits = uint32_t __attribute__((vector_size(32)));
[[gnu::always_inline]] inline uint32_t blockMaximumKernel(const float* samples, int64_t count) {
    const Bits magnitude = Bits{} + 0x7fffffffu;
    Floats best[4] = {};
    int64_t i = 0;
    for (; i + 32 <= count; i += 32)
        for (int k = 0; k < 4; ++k) {
            Bits raw;
            std::memcpy(&raw, samples + i + 8 * k, sizeof raw);
            const Floats x = (Floats)(raw & magnitude);
            // NaN compares false, so it never replaces the best.
            best[k] = x > best[k] ? x : best[k];
        }
    uint32_t top = 0;
    for (int k = 0; k < 4; ++k)
        for (int lane = 0; lane < 8; ++lane)
            top = std::max(top, magnitudeBits(best[k][lane]));
    for (; i < count; ++i)
        top = std::max(top, magnitudeBits(samples[i]));
    return top;
}

uint32_t blockMaximum(const float* samples, int64_t count) {
    return runAvx2OrBaseline<blockMaximumKernel, uint32_t, const float*, int64_t>(samples, count);
}

// A frame index from seconds × rate, truncated; none when not finite.
std::optional<int64_t> frameAt(double seconds, double rate, int64_t n) {
    const double scaled = std::trunc(seconds * rate);
    if (std::isnan(scaled)) return std::nullopt;
    return int64_t(std::clamp(scaled, -1.0, double(n) + 1));
}

} // namespace

std::optional<SamplePeak> samplePeak(const AudioClip& clip, const std::optional<TimeRange>& range,
                                     std::optional<int> channel) {
    const int count = int(clip.channelCount());
    if (channel && (*channel < 0 || *channel >= count)) return std::nullopt;
    const int64_t n = clip.frames();
    int64_t first = 0, end = n;
    if (range) {
        const std::optional<int64_t> lower = frameAt(range->lower, clip.rate, n);
        const std::optional<int64_t> upper = frameAt(range->upper, clip.rate, n);
        if (!lower || !upper) return std::nullopt;
        first = std::clamp<int64_t>(*lower, 0, n);
        end = std::min(n, *upper);
    }
    if (first >= end) return std::nullopt;

    constexpr int64_t block = 4096;
    SamplePeak best{first, channel.value_or(0), 0};
    uint32_t bestBits = 0;
    for (int c = channel.value_or(0); c < (channel ? *channel + 1 : count); ++c) {
        const float* samples = clip.channel(size_t(c)).data();
        for (int64_t start = first; start < end; start += block) {
            const int64_t length = std::min(block, end - start);
            const uint32_t top = blockMaximum(samples + start, length);
            if (top <= bestBits) continue;
            for (int64_t i = start;; ++i)
                if (magnitudeBits(samples[i]) == top) {
                    best = {i, c, fromBits(top)};
                    bestBits = top;
                    break;
                }
        }
    }
    return best;
}

} // namespace tq
