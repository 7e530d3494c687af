#include "main/sections/views/SectionLaneGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq::SectionLaneGeometry {

namespace {

// 2^63: the first double beyond signed 64 bits.
constexpr double limit = 9223372036854775808.0;

std::optional<int64_t> wholeSamples(double value) {
    if (!std::isfinite(value) || value >= limit || value < -limit) return std::nullopt;
    return int64_t(value);
}

} // namespace

double Axis::span() const {
    return std::max(viewport.upper - viewport.lower, 0.00001);
}

double laneWidth(double offered, const QString& mode) {
    const double width = mode == QLatin1String("Spectral") ? offered : offered - gutter;
    return std::max(width, 1.0);
}

QRectF blockRect(const Axis& axis, int64_t start, int64_t length, double dragDelta) {
    const double span = axis.span();
    const double rate = axis.rate;
    const double duration = axis.duration;
    const double width = std::max(double(length) / rate / duration / span * axis.width, minimumBlockWidth);
    const double x = (double(start) / rate / duration - axis.viewport.lower) / span * axis.width + dragDelta;
    // A file of no length has no axis: its blocks stand at the start at the least width.
    if (!std::isfinite(x) || !std::isfinite(width))
        return QRectF(dragDelta, 0, minimumBlockWidth, blockHeight);
    return QRectF(x, 0, width, blockHeight);
}

Hit hit(const std::vector<QRectF>& blocks, QPointF point) {
    for (size_t i = blocks.size(); i-- > 0;) {
        const QRectF& block = blocks[i];
        if (!block.contains(point)) continue;
        if (point.x() < block.left() + handleWidth) return Hit{Zone::startEdge, i};
        if (point.x() >= block.right() - handleWidth) return Hit{Zone::endEdge, i};
        return Hit{Zone::body, i};
    }
    return Hit{};
}

std::optional<int64_t> moveSamples(const Axis& axis, double translation) {
    // int64_t() truncates toward zero.
    return wholeSamples(translation / axis.width * axis.span() * axis.duration * axis.rate);
}

std::optional<int64_t> moveTarget(const Axis& axis, int64_t start, double translation) {
    const std::optional<int64_t> samples = moveSamples(axis, translation);
    if (!samples) return std::nullopt;
    int64_t target = 0;
    if (__builtin_add_overflow(start, *samples, &target)) return std::nullopt;
    return target;
}

double trimSeconds(const Axis& axis, double translation) {
    return axis.duration * (axis.viewport.upper - axis.viewport.lower) * translation /
           std::max(axis.width, 1.0);
}

std::optional<int64_t> trimDelta(const Axis& axis, double translation) {
    // std::round rounds halves away from zero.
    return wholeSamples(std::round(axis.rate * trimSeconds(axis, translation)));
}

QString trimLabel(double seconds) {
    return QString::asprintf("%+.3f s", seconds);
}

} // namespace tq::SectionLaneGeometry
