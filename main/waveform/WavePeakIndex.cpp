#include "main/waveform/WavePeakIndex.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq {

namespace {

struct Scan {
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    double sum = 0;
};

// Minimum, maximum and sum of squares (each sample widened to double before squaring) of n
// samples, added to `into`. Eight double accumulators keep the adds from waiting on each other;
// their order of combination is fixed, so a range always gives the same sum. A NaN sample leaves
// minimum and maximum as they were (x < m is false), in the vector and the scalar loop alike.
void scan(const float* p, int64_t n, Scan& into) {
    int64_t i = 0;
    float minimum = into.minimum, maximum = into.maximum;
    double sum = 0;
    if (n >= 16) {
        __m128 lo0 = _mm_set1_ps(minimum), lo1 = lo0, hi0 = _mm_set1_ps(maximum), hi1 = hi0;
        __m128d s[8];
        for (auto& v : s)
            v = _mm_setzero_pd();
        for (; i + 16 <= n; i += 16) {
            const __m128 a = _mm_loadu_ps(p + i), b = _mm_loadu_ps(p + i + 4);
            const __m128 c = _mm_loadu_ps(p + i + 8), d = _mm_loadu_ps(p + i + 12);
            lo0 = _mm_min_ps(_mm_min_ps(a, b), lo0);
            lo1 = _mm_min_ps(_mm_min_ps(c, d), lo1);
            hi0 = _mm_max_ps(_mm_max_ps(a, b), hi0);
            hi1 = _mm_max_ps(_mm_max_ps(c, d), hi1);
            const __m128 quads[4] = {a, b, c, d};
            for (int q = 0; q < 4; ++q) {
                const __m128d low = _mm_cvtps_pd(quads[q]);
                const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(quads[q], quads[q]));
                s[2 * q] = _mm_add_pd(s[2 * q], _mm_mul_pd(low, low));
                s[2 * q + 1] = _mm_add_pd(s[2 * q + 1], _mm_mul_pd(high, high));
            }
        }
        alignas(16) float lows[8], highs[8];
        _mm_store_ps(lows, lo0);
        _mm_store_ps(lows + 4, lo1);
        _mm_store_ps(highs, hi0);
        _mm_store_ps(highs + 4, hi1);
        for (int k = 0; k < 8; ++k) {
            minimum = lows[k] < minimum ? lows[k] : minimum;
            maximum = highs[k] > maximum ? highs[k] : maximum;
        }
        alignas(16) double sums[16];
        for (int k = 0; k < 8; ++k)
            _mm_store_pd(sums + 2 * k, s[k]);
        for (double value : sums)
            sum += value;
    }
    for (; i < n; ++i) {
        const float x = p[i];
        minimum = x < minimum ? x : minimum;
        maximum = x > maximum ? x : maximum;
        sum += double(x) * double(x);
    }
    into.minimum = minimum;
    into.maximum = maximum;
    into.sum += sum;
}

} // namespace

WavePeakIndex::WavePeakIndex() : lows(1), highs(1), sums(1) {}

WavePeakIndex::WavePeakIndex(std::span<const float> samples) : count_(int64_t(samples.size())) {
    const int64_t blocks = (count_ + blockSize - 1) / blockSize;
    std::vector<float> low(static_cast<size_t>(blocks)), high(static_cast<size_t>(blocks));
    std::vector<double> sum(static_cast<size_t>(blocks));
    for (int64_t b = 0; b < blocks; ++b) {
        Scan block;
        const int64_t start = b * blockSize;
        scan(samples.data() + start, std::min(blockSize, count_ - start), block);
        low[size_t(b)] = block.minimum;
        high[size_t(b)] = block.maximum;
        sum[size_t(b)] = block.sum;
    }
    lows.push_back(std::move(low));
    highs.push_back(std::move(high));
    sums.push_back(std::move(sum));
    while (lows.back().size() >= 2) {
        const std::vector<float>& belowLow = lows.back();
        const std::vector<float>& belowHigh = highs.back();
        const std::vector<double>& belowSum = sums.back();
        const size_t n = belowLow.size(), next = (n + 1) / 2;
        std::vector<float> upLow(next), upHigh(next);
        std::vector<double> upSum(next);
        for (size_t j = 0, k = 0; j < n; j += 2, ++k) {
            const size_t pair = std::min(j + 1, n - 1);
            upLow[k] = std::min(belowLow[j], belowLow[pair]);
            upHigh[k] = std::max(belowHigh[j], belowHigh[pair]);
            upSum[k] = belowSum[j] + (j + 1 < n ? belowSum[j + 1] : 0.0);
        }
        lows.push_back(std::move(upLow));
        highs.push_back(std::move(upHigh));
        sums.push_back(std::move(upSum));
    }
}

WavePeakStatistics WavePeakIndex::statistics(std::span<const float> samples, int64_t start,
                                             int64_t end) const {
    const int64_t count = std::min(count_, int64_t(samples.size()));
    const int64_t lo = std::max<int64_t>(start, 0), hi = std::min(end, count);
    if (hi <= lo) return {};
    const int64_t headEnd = std::min((lo + blockSize - 1) / blockSize * blockSize, hi);
    const int64_t tailStart = std::max(hi / blockSize * blockSize, headEnd);
    Scan total;
    scan(samples.data() + lo, headEnd - lo, total);
    scan(samples.data() + tailStart, hi - tailStart, total);
    int64_t a = headEnd / blockSize, b = tailStart / blockSize;
    for (size_t level = 0; a < b && level < lows.size(); ++level) {
        const auto take = [&](int64_t entry) {
            const size_t e = size_t(entry);
            total.minimum = std::min(total.minimum, lows[level][e]);
            total.maximum = std::max(total.maximum, highs[level][e]);
            total.sum += sums[level][e];
        };
        if (a % 2 == 1) take(a++);
        if (b % 2 == 1) take(--b);
        a /= 2;
        b /= 2;
    }
    return {total.minimum, total.maximum, std::sqrt(total.sum / double(hi - lo))};
}

int64_t WavePeakIndex::bytes() const {
    int64_t total = 0;
    for (size_t level = 0; level < lows.size(); ++level)
        total += int64_t(lows[level].size() * sizeof(float) * 2 + sums[level].size() * sizeof(double));
    return total;
}

} // namespace tq
