#include "main/directfx/DirectSampleScan.hpp"

#include "main/audio/clip/Avx2Kernel.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tq {

namespace {

using Bits = uint32_t __attribute__((vector_size(32)));

// The largest magnitude of a block as bits. Above the largest finite float's bits means an
// infinity or a NaN; below it, the unsigned order of the bits is the order of the magnitudes.
[[gnu::always_inline]] inline uint32_t blockMagnitudeKernel(const float* samples, int64_t count) {
    const Bits magnitude = Bits{} + 0x7fffffffu;
    Bits best = {};
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Bits raw;
        std::memcpy(&raw, samples + i, sizeof raw);
        raw &= magnitude;
        best = raw > best ? raw : best;
    }
    uint32_t top = 0;
    for (int lane = 0; lane < 8; ++lane)
        top = std::max(top, uint32_t(best[lane]));
    for (; i < count; ++i) {
        uint32_t raw;
        std::memcpy(&raw, samples + i, sizeof raw);
        top = std::max(top, raw & 0x7fffffffu);
    }
    return top;
}

uint32_t blockMagnitude(const float* samples, int64_t count) {
    return runAvx2OrBaseline<blockMagnitudeKernel, uint32_t, const float*, int64_t>(samples, count);
}

constexpr uint32_t largestFinite = 0x7f7fffffu;
constexpr int64_t scanPollFrames = 4096;

} // namespace

DirectSampleScan directSampleScan(const std::vector<Channel>& channels, const CancelTest& cancelled) {
    uint32_t top = 0;
    for (const Channel& channel : channels) {
        const Samples& samples = *channel;
        const int64_t n = int64_t(samples.size());
        for (int64_t start = 0; start < n; start += scanPollFrames) {
            if (cancelled()) return {DirectSampleScan::Outcome::cancelled, 0};
            const uint32_t block =
                blockMagnitude(samples.data() + start, std::min(scanPollFrames, n - start));
            if (block > largestFinite) return {DirectSampleScan::Outcome::nonFinite, 0};
            top = std::max(top, block);
        }
    }
    if (cancelled()) return {DirectSampleScan::Outcome::cancelled, 0};
    float peak;
    std::memcpy(&peak, &top, sizeof peak);
    return {DirectSampleScan::Outcome::peak, peak};
}

} // namespace tq
