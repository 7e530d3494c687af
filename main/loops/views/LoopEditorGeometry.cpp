#include "main/loops/views/LoopEditorGeometry.hpp"

#include "main/audio/clip/AudioClip.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tq::loopgeometry {

double plotWidth(double width) {
    return std::max(1.0, width - 2 * margin);
}

TimeAxis::TimeAxis(double viewStart, double viewEnd, double rate, double width)
    : viewStart(viewStart), span(std::max(1 / rate, viewEnd - viewStart)), plot(plotWidth(width)) {}

double TimeAxis::x(double seconds) const {
    return margin + (seconds - viewStart) / span * plot;
}

double TimeAxis::time(double x) const {
    return viewStart + (x - margin) / plot * span;
}

double shownFade(double crossfadeMS, double maxFade) {
    return std::min(std::max(crossfadeMS / 1000, 0.0), maxFade);
}

bool diamondShown(double x, double width) {
    return x >= margin && x <= width - margin;
}

std::optional<std::size_t> peakIndex(double column, const TimeAxis& axis, std::int64_t frames, double rate,
                                     std::size_t count) {
    const double duration = double(frames) / rate;
    if (count == 0 || !(duration > 0)) return std::nullopt;
    const double t = axis.viewStart + column / axis.plot * axis.span;
    const double index = std::floor(t / duration * double(count));
    if (!std::isfinite(index)) return std::nullopt;
    return std::size_t(std::clamp(index, 0.0, double(count - 1)));
}

std::int64_t seamHalfWidth(std::int64_t frames, double rate) {
    const auto tenMS = std::int64_t(std::floor(rate * 0.01));
    return std::min(frames / 2, std::max<std::int64_t>(2, tenMS));
}

std::vector<QPointF> seamPoints(const AudioClip& clip, std::size_t channel, double width, double height) {
    const std::int64_t frames = clip.frames();
    const std::int64_t n = seamHalfWidth(frames, clip.rate);
    const std::size_t channels = clip.channelCount();
    if (n <= 0 || channel >= channels) return {};
    const Samples& x = clip.channel(channel);
    float tail = 0, head = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        tail = std::max(tail, std::fabs(x[std::size_t(frames - n + i)]));
        head = std::max(head, std::fabs(x[std::size_t(i)]));
    }
    const double peak = std::max({0.001, double(tail), double(head)});
    const double row = height / double(channels);
    std::vector<QPointF> points;
    points.reserve(std::size_t(2 * n));
    for (std::int64_t j = 0; j < 2 * n; ++j) {
        const std::int64_t index = j < n ? frames - n + j : j - n;
        const double sample = x[std::size_t(index)];
        points.emplace_back(double(j) / double(2 * n - 1) * width,
                            (double(channel) + 0.5) * row - sample / peak * row * 0.42);
    }
    return points;
}

double fadeRange(double maxFade) {
    return std::max(maxFade, 0.00001);
}

double handleX(double crossfadeMS, double maxFade, double width) {
    const double range = fadeRange(maxFade);
    return margin + shownFade(crossfadeMS, range) / range * plotWidth(width);
}

std::vector<QPointF> fadeCurve(bool equalPower, bool head, double overlapWidth, double height) {
    std::vector<QPointF> points;
    points.reserve(101);
    for (int i = 0; i <= 100; ++i) {
        const double p = i / 100.0;
        const double angle = p * std::numbers::pi / 2;
        const double gain = equalPower ? (head ? std::sin(angle) : std::cos(angle)) : (head ? p : 1 - p);
        points.emplace_back(margin + p * overlapWidth, 15 + (1 - gain) * (height - 30));
    }
    return points;
}

double channelHue(std::size_t channel) {
    const double value = double(channel) * 0.61803398875 + 0.56;
    return value - std::floor(value);
}

QColor channelColor(std::size_t channel) {
    return QColor::fromHsvF(float(channelHue(channel)), 0.6f, 0.98f, 1.0f);
}

} // namespace tq::loopgeometry
