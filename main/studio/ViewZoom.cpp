#include "main/studio/ViewZoom.hpp"

#include <algorithm>

namespace tq {

TimeRange ViewZoom::horizontal(const TimeRange& range, double factor, double anchor, int64_t frames) {
    const double span = range.upper - range.lower;
    const double minimum = 16.0 / double(frames >= 2 ? frames : 1);
    const double newSpan = minimum >= 1 ? 1.0 : std::min(1.0, std::max(minimum, span * factor));
    const double a = std::max(std::min(anchor, range.upper), range.lower);
    const double ratio = (a - range.lower) / std::max(span, 1e-12);
    const double start = std::max(std::min(a - ratio * newSpan, 1 - newSpan), 0.0);
    return TimeRange{start, start + newSpan};
}

} // namespace tq
