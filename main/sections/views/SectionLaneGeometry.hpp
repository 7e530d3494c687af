#pragma once
// SectionLaneGeometry: the plain arithmetic of the section lane: its width beside the waveform's
// level gutter, where each block lies on the waveform's time axis, which part of a block a point
// hits, and what a move or trim drag amounts to in samples. Pure functions; any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tq {

namespace SectionLaneGeometry {

constexpr double gutter = 42;
constexpr double blockHeight = 28;
constexpr double rowHeight = 30;
constexpr double handleWidth = 12;
constexpr double minimumBlockWidth = 20;
// A block moves once the pointer has gone this far; a handle starts trimming sooner.
constexpr double moveThreshold = 5;
constexpr double trimThreshold = 2;

// The axis the lane shares with the waveform.
struct Axis {
    double width = 1; // W, in points
    TimeRange viewport{0, 1};
    double duration = 0; // D, in seconds
    double rate = 0;     // r, in Hz
    double span() const; // max(hi − lo, 0.00001)
};

// W: the offered width less the level gutter (none in "Spectral"), at least 1.
double laneWidth(double offered, const QString& mode);

// The block of a section that starts at timeline sample `start` and is `length` samples long,
// moved by `dragDelta` points (the dragged block only).
QRectF blockRect(const Axis& axis, int64_t start, int64_t length, double dragDelta = 0);

// What a point of the row hits: a block's edge handle, else its body. Later blocks lie over
// earlier ones.
enum class Zone { none, body, startEdge, endEdge };
struct Hit {
    Zone zone = Zone::none;
    size_t index = 0; // placement index
};
Hit hit(const std::vector<QRectF>& blocks, QPointF point);

// The samples a block drag of `translation` points moves, truncated toward zero; nothing when the
// count is not finite or beyond signed 64 bits.
std::optional<int64_t> moveSamples(const Axis& axis, double translation);
// The timeline target of such a move from `start`; nothing on overflow.
std::optional<int64_t> moveTarget(const Axis& axis, int64_t start, double translation);
// Seconds an edge drag of `translation` points amounts to.
double trimSeconds(const Axis& axis, double translation);
// Those seconds as samples, halves away from zero; nothing when not finite or out of range.
std::optional<int64_t> trimDelta(const Axis& axis, double translation);
// "%+.3f s".
QString trimLabel(double seconds);

} // namespace SectionLaneGeometry
} // namespace tq
