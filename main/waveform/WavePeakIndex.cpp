#include "main/waveform/WavePeakIndex.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tq {

namespace {

struct Scan {
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    double sum = 0;
};

typedef float Eight __attribute__((vector_size(8 * sizeof(float))));
typedef float Four __attribute__((vector_size(4 * sizeof(float))));
typedef double Doubles __attribute__((vector_size(8 * sizeof(double))));
typedef double DoubleFour __attribute__((vector_size(4 * sizeof(double))));

// Minimum, maximum and sum of squares (each sample widened to double before squaring) of n
// samples, added to `into`. 32 samples a step in four accumulators of eight doubles, so the adds
// do not wait on one another; lane j of the accumulators always sums the samples j, j + 32, ... and
// the lanes are combined in one fixed tree, so a range gives the same numbers on every processor
// whichever vector width runs it. A NaN sample leaves minimum and maximum as they were (x < m is
// false), in the vector and the scalar loop alike.
template <bool withSum> [[gnu::always_inline]] inline void scanKernel(const float* p, int64_t n, Scan& into) {
    int64_t i = 0;
    float minimum = into.minimum, maximum = into.maximum;
    double sum = 0;
    if (n >= 32) {
        // Extremes in four eight-float accumulators (min and max are exact in any order); the sums
        // take eight more vector registers, so together they stay in registers at every width.
        Eight lo0 = minimum - Eight{}, lo1 = lo0, hi0 = maximum - Eight{}, hi1 = hi0;
        Doubles s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (; i + 32 <= n; i += 32) {
            Eight a0, a1, b0, b1;
            std::memcpy(&a0, p + i, sizeof a0);
            std::memcpy(&a1, p + i + 8, sizeof a1);
            std::memcpy(&b0, p + i + 16, sizeof b0);
            std::memcpy(&b1, p + i + 24, sizeof b1);
            lo0 = a0 < lo0 ? a0 : lo0;
            lo1 = a1 < lo1 ? a1 : lo1;
            hi0 = a0 > hi0 ? a0 : hi0;
            hi1 = a1 > hi1 ? a1 : hi1;
            lo0 = b0 < lo0 ? b0 : lo0;
            lo1 = b1 < lo1 ? b1 : lo1;
            hi0 = b0 > hi0 ? b0 : hi0;
            hi1 = b1 > hi1 ? b1 : hi1;
            if constexpr (withSum) {
                const Doubles da0 = __builtin_convertvector(a0, Doubles),
                              da1 = __builtin_convertvector(a1, Doubles);
                const Doubles db0 = __builtin_convertvector(b0, Doubles),
                              db1 = __builtin_convertvector(b1, Doubles);
                s0 += da0 * da0;
                s1 += da1 * da1;
                s2 += db0 * db0;
                s3 += db1 * db1;
            }
        }
        // Halves against halves: a tree, so no lane waits on all the others.
        const Eight lo8 = lo1 < lo0 ? lo1 : lo0, hi8 = hi1 > hi0 ? hi1 : hi0;
        const Four lo4A = __builtin_shufflevector(lo8, lo8, 0, 1, 2, 3);
        const Four lo4B = __builtin_shufflevector(lo8, lo8, 4, 5, 6, 7);
        const Four hi4A = __builtin_shufflevector(hi8, hi8, 0, 1, 2, 3);
        const Four hi4B = __builtin_shufflevector(hi8, hi8, 4, 5, 6, 7);
        const Four lo4 = lo4B < lo4A ? lo4B : lo4A, hi4 = hi4B > hi4A ? hi4B : hi4A;
        const float l = std::min(std::min(lo4[0], lo4[2]), std::min(lo4[1], lo4[3]));
        const float h = std::max(std::max(hi4[0], hi4[2]), std::max(hi4[1], hi4[3]));
        minimum = l < minimum ? l : minimum;
        maximum = h > maximum ? h : maximum;
        const Doubles s8 = (s0 + s1) + (s2 + s3);
        const DoubleFour s4 =
            __builtin_shufflevector(s8, s8, 0, 1, 2, 3) + __builtin_shufflevector(s8, s8, 4, 5, 6, 7);
        sum = (s4[0] + s4[2]) + (s4[1] + s4[3]);
    }
    for (; i < n; ++i) {
        const float x = p[i];
        minimum = x < minimum ? x : minimum;
        maximum = x > maximum ? x : maximum;
        if constexpr (withSum) sum += double(x) * double(x);
    }
    into.minimum = minimum;
    into.maximum = maximum;
    into.sum += sum;
}

// The same kernel built for wider vectors; chosen at run time by what the processor has.
template <bool withSum> [[gnu::target("avx512f")]] void scan512(const float* p, int64_t n, Scan& into) {
    scanKernel<withSum>(p, n, into);
}
template <bool withSum> [[gnu::target("avx")]] void scan256(const float* p, int64_t n, Scan& into) {
    scanKernel<withSum>(p, n, into);
}
template <bool withSum> void scan128(const float* p, int64_t n, Scan& into) {
    scanKernel<withSum>(p, n, into);
}

// `withSum` false leaves the sum of squares alone: extremes only.
template <bool withSum> void scan(const float* p, int64_t n, Scan& into) {
    using Kernel = void (*)(const float*, int64_t, Scan&);
    static const Kernel kernel = __builtin_cpu_supports("avx512f") ? scan512<withSum>
                                 : __builtin_cpu_supports("avx")   ? scan256<withSum>
                                                                   : scan128<withSum>;
    kernel(p, n, into);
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
        scan<true>(samples.data() + start, std::min(blockSize, count_ - start), block);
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

template <bool withSum>
WavePeakStatistics WavePeakIndex::gather(std::span<const float> samples, int64_t start, int64_t end) const {
    const int64_t count = std::min(count_, int64_t(samples.size()));
    const int64_t lo = std::max<int64_t>(start, 0), hi = std::min(end, count);
    if (hi <= lo) return {};
    const int64_t headEnd = std::min((lo + blockSize - 1) / blockSize * blockSize, hi);
    const int64_t tailStart = std::max(hi / blockSize * blockSize, headEnd);
    Scan total;
    scan<withSum>(samples.data() + lo, headEnd - lo, total);
    scan<withSum>(samples.data() + tailStart, hi - tailStart, total);
    int64_t a = headEnd / blockSize, b = tailStart / blockSize;
    for (size_t level = 0; a < b && level < lows.size(); ++level) {
        const auto take = [&](int64_t entry) {
            const size_t e = size_t(entry);
            total.minimum = std::min(total.minimum, lows[level][e]);
            total.maximum = std::max(total.maximum, highs[level][e]);
            if constexpr (withSum) total.sum += sums[level][e];
        };
        if (a % 2 == 1) take(a++);
        if (b % 2 == 1) take(--b);
        a /= 2;
        b /= 2;
    }
    return {total.minimum, total.maximum, withSum ? std::sqrt(total.sum / double(hi - lo)) : 0.0};
}

WavePeakStatistics WavePeakIndex::statistics(std::span<const float> samples, int64_t start,
                                             int64_t end) const {
    return gather<true>(samples, start, end);
}

std::pair<float, float> WavePeakIndex::extremes(std::span<const float> samples, int64_t start,
                                                int64_t end) const {
    const WavePeakStatistics range = gather<false>(samples, start, end);
    return {range.minimum, range.maximum};
}

void WavePeakIndex::prefetch(std::span<const float> samples, int64_t start, int64_t end) const {
    const int64_t count = std::min(count_, int64_t(samples.size()));
    const int64_t lo = std::max<int64_t>(start, 0), hi = std::min(end, count);
    if (hi <= lo) return;
    const int64_t headEnd = std::min((lo + blockSize - 1) / blockSize * blockSize, hi);
    const int64_t tailStart = std::max(hi / blockSize * blockSize, headEnd);
    __builtin_prefetch(samples.data() + lo);
    __builtin_prefetch(samples.data() + tailStart);
    int64_t a = headEnd / blockSize, b = tailStart / blockSize;
    for (size_t level = 0; a < b && level < lows.size(); ++level) {
        if (a % 2 == 1) {
            __builtin_prefetch(&lows[level][size_t(a)]);
            __builtin_prefetch(&highs[level][size_t(a)]);
            ++a;
        }
        if (b % 2 == 1) {
            --b;
            __builtin_prefetch(&lows[level][size_t(b)]);
            __builtin_prefetch(&highs[level][size_t(b)]);
        }
        a /= 2;
        b /= 2;
    }
}

int64_t WavePeakIndex::bytes() const {
    int64_t total = 0;
    for (size_t level = 0; level < lows.size(); ++level)
        total += int64_t(lows[level].size() * sizeof(float) * 2 + sums[level].size() * sizeof(double));
    return total;
}

} // namespace tq
