#pragma once
// FadeShape: the curve of a fade. The raw value is both the label and the stored text.
#include <array>
#include <optional>
#include <string_view>

namespace tq {

enum class FadeShape { linear, smooth, equalPower, exponential };

// Every shape, in picker order.
inline constexpr std::array<FadeShape, 4> allFadeShapes{FadeShape::linear, FadeShape::smooth,
                                                        FadeShape::equalPower, FadeShape::exponential};

constexpr std::string_view rawValue(FadeShape shape) {
    switch (shape) {
    case FadeShape::linear:
        return "Linear";
    case FadeShape::smooth:
        return "Smooth S";
    case FadeShape::equalPower:
        return "Equal power";
    case FadeShape::exponential:
        return "Exponential";
    }
    return {};
}

// Exact comparison: any other text (other case, extra spaces) is no shape.
constexpr std::optional<FadeShape> fadeShapeFromRawValue(std::string_view text) {
    for (FadeShape shape : allFadeShapes)
        if (rawValue(shape) == text) return shape;
    return std::nullopt;
}

// The shaped gain of a ramp r in 0...1 (r outside that range is the caller's business).
double fadeCurve(FadeShape shape, double r);

} // namespace tq
