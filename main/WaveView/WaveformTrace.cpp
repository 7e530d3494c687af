#include "main/WaveView/WaveformTrace.hpp"

#include "main/waveform/WavePeakIndex.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tq {

WaveTrace waveformTrace(std::span<const float> samples, const TimeRange& viewport, double width, double mid,
                        double amplitude, const WavePeakIndex* index) {
    WaveTrace trace;
    const int64_t count = int64_t(samples.size());
    if (count == 0 || width <= 0 || !(viewport.lower < viewport.upper)) return trace;
    const double start = viewport.lower * double(count);
    const double span = (viewport.upper - viewport.lower) * double(count);
    const int64_t last = count - 1;

    if (8 * width >= span) {
        const int64_t first = std::max<int64_t>(int64_t(std::floor(start)), 0);
        const int64_t final = std::min<int64_t>(last, int64_t(std::ceil(start + span)));
        if (final < first) return trace;
        const bool dots = span < width / 6;
        trace.path.reserve(int(final - first + 1));
        for (int64_t i = first; i <= final; ++i) {
            const double x = (double(i) - start) / span * width;
            const double y = mid - double(samples[size_t(i)]) * amplitude;
            if (i == first)
                trace.path.moveTo(x, y);
            else
                trace.path.lineTo(x, y);
            if (dots) trace.dots.addEllipse(QRectF(x - 2, y - 2, 4, 4));
        }
        return trace;
    }

    const int64_t columns = int64_t(std::ceil(width));
    trace.path.reserve(int(columns * 2));
    // The samples of column k, one more on each side so that neighbouring columns join.
    const auto range = [&](int64_t k) {
        const int64_t centre = std::clamp<int64_t>(int64_t(double(k) * span / width + start), 0, last);
        const int64_t end = int64_t(std::ceil(double(k + 1) * span / width + start));
        return std::pair(std::max<int64_t>(centre - 1, 0), std::max(std::min(end, count), centre + 1));
    };
    auto next = range(0);
    for (int64_t k = 0; k < columns; ++k) {
        const auto [from, to] = next;
        if (k + 1 < columns) {
            next = range(k + 1);
            if (index) index->prefetch(samples, next.first, next.second);
        }
        float low, high;
        if (index) {
            std::tie(low, high) = index->extremes(samples, from, to);
        } else {
            const auto [minimum, maximum] = std::minmax_element(samples.begin() + from, samples.begin() + to);
            low = *minimum;
            high = *maximum;
        }
        const double x = double(k) + 0.5;
        trace.path.moveTo(x, mid - double(high) * amplitude);
        trace.path.lineTo(x, mid - double(low) * amplitude);
    }
    return trace;
}

} // namespace tq
