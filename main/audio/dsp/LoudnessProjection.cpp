#include "main/audio/dsp/LoudnessProjection.hpp"

#include <algorithm>

namespace tq::LoudnessProjection {

std::vector<std::pair<double, double>> points(const std::vector<double>& series, int limit) {
    std::vector<std::pair<double, double>> result;
    const size_t n = series.size();
    if (n == 0) return result;
    // A limit below 1 is read as 1 rather than dividing by zero.
    const size_t cap = size_t(std::max(limit, 1));
    const size_t run = std::max<size_t>(1, (n + cap - 1) / cap);
    const double span = n > 1 ? double(n - 1) : 1.0;
    result.reserve(2 * ((n + run - 1) / run));
    for (size_t begin = 0; begin < n; begin += run) {
        const size_t end = std::min(n, begin + run);
        size_t low = begin, high = begin;
        for (size_t i = begin + 1; i < end; ++i) {
            if (series[i] < series[low]) low = i;
            if (series[i] > series[high]) high = i;
        }
        const size_t first = std::min(low, high), second = std::max(low, high);
        result.emplace_back(double(first) / span, series[first]);
        result.emplace_back(double(second) / span, series[second]);
    }
    return result;
}

} // namespace tq::LoudnessProjection
