#include "main/directfx/DirectPeakEnvelope.hpp"

#include "main/audio/clip/Avx2Kernel.hpp"

#include <algorithm>
#include <cstring>

namespace tq {

namespace {

using Floats = float __attribute__((vector_size(32)));

// The lowest and highest sample of a block, each against 0; NaN compares false and never wins.
[[gnu::always_inline]] inline void blockRangeKernel(const float* samples, int64_t count, float& lowest,
                                                    float& highest) {
    Floats low = {}, high = {};
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Floats x;
        std::memcpy(&x, samples + i, sizeof x);
        low = x < low ? x : low;
        high = x > high ? x : high;
    }
    float l = 0, h = 0;
    for (int lane = 0; lane < 8; ++lane) {
        l = low[lane] < l ? low[lane] : l;
        h = high[lane] > h ? high[lane] : h;
    }
    for (; i < count; ++i) {
        l = samples[i] < l ? samples[i] : l;
        h = samples[i] > h ? samples[i] : h;
    }
    lowest = l;
    highest = h;
}

void blockRange(const float* samples, int64_t count, float& lowest, float& highest) {
    return runAvx2OrBaseline<blockRangeKernel, void, const float*, int64_t, float&, float&>(samples, count,
                                                                                            lowest, highest);
}

constexpr int64_t pollFrames = 4096;

std::optional<DirectPeakEnvelope> build(const std::vector<Channel>& channels, const CancelTest* cancelled) {
    const auto stop = [cancelled] { return cancelled && (*cancelled)(); };
    if (stop()) return std::nullopt;
    DirectPeakEnvelope envelope;
    envelope.frames = channels.empty() ? 0 : int64_t(channels.front()->size());
    for (const Channel& channel : channels) {
        const Samples& samples = *channel;
        const int64_t n = int64_t(samples.size());
        const int64_t blocks = (n + DirectPeakEnvelope::blockFrames - 1) / DirectPeakEnvelope::blockFrames;
        std::vector<float> low(static_cast<size_t>(blocks)), high(static_cast<size_t>(blocks));
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t start = b * DirectPeakEnvelope::blockFrames;
            if (start % pollFrames == 0 && stop()) return std::nullopt;
            blockRange(samples.data() + start, std::min(DirectPeakEnvelope::blockFrames, n - start),
                       low[size_t(b)], high[size_t(b)]);
        }
        envelope.low.push_back(std::move(low));
        envelope.high.push_back(std::move(high));
    }
    if (stop()) return std::nullopt;
    return envelope;
}

} // namespace

DirectPeakEnvelope::DirectPeakEnvelope(const std::vector<Channel>& channels) {
    *this = std::move(*build(channels, nullptr));
}

std::optional<DirectPeakEnvelope> DirectPeakEnvelope::make(const std::vector<Channel>& channels,
                                                           const CancelTest& cancelled) {
    return build(channels, &cancelled);
}

std::pair<float, float> DirectPeakEnvelope::bounds(int64_t channel, int64_t start, int64_t end) const {
    if (start >= frames || start >= end || channel < 0 || channel >= int64_t(low.size()) || start < 0)
        return {0.0f, 0.0f};
    end = std::min(end, frames);
    const std::vector<float>& lows = low[size_t(channel)];
    const std::vector<float>& highs = high[size_t(channel)];
    const int64_t first = start / blockFrames;
    const int64_t after = std::min((end + blockFrames - 1) / blockFrames, int64_t(lows.size()));
    float l = 0, h = 0;
    for (int64_t b = first; b < after; ++b) {
        l = std::min(l, lows[size_t(b)]);
        h = std::max(h, highs[size_t(b)]);
    }
    return {l, h};
}

} // namespace tq
