#pragma once
// The numbers behind the loop waveform editors, as plain functions so that tables can test them:
// the time ↔ x mapping of the boundary editor, its crossfade zones and diamond, the peak column
// lookup, the seam view's points, the crossfade editor's handle and curves, and the channel
// colours. Every editor keeps 18 points free at both sides; the plot is what lies between.
// Any thread (pure functions).
#include <QColor>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <vector>

namespace tq {

class AudioClip;

namespace loopgeometry {

constexpr double margin = 18;

// Plot width of a view `width` wide: at least 1.
double plotWidth(double width);

// The boundary editor's mapping over the view range: the span never falls below one sample.
struct TimeAxis {
    double viewStart = 0;
    double span = 1;
    double plot = 1;

    TimeAxis(double viewStart, double viewEnd, double rate, double width);
    double x(double seconds) const;
    double time(double x) const;
};

// The crossfade shown: the stored one limited to 0 … maxFade (seconds).
double shownFade(double crossfadeMS, double maxFade);
// Whether the diamond at `x` is inside the plot (18 … width − 18).
bool diamondShown(double x, double width);

// The peak array index of plot column `column`, clamped to the array; none for an empty array or a
// source without duration (channels but no frames).
std::optional<std::size_t> peakIndex(double column, const TimeAxis& axis, std::int64_t frames, double rate,
                                     std::size_t count);

// Half-width of the seam view in samples: 10 ms, at least 2, at most half the clip.
std::int64_t seamHalfWidth(std::int64_t frames, double rate);
// The seam view's path of one channel in a view width × height: the last n samples, then the first
// n; empty when n is 0.
std::vector<QPointF> seamPoints(const AudioClip& clip, std::size_t channel, double width, double height);

// The crossfade editor: the longest overlap shown (never below 0.00001 s), the handle's x and the
// 101 points of the tail or the head curve.
double fadeRange(double maxFade);
double handleX(double crossfadeMS, double maxFade, double width);
std::vector<QPointF> fadeCurve(bool equalPower, bool head, double overlapWidth, double height);

// The drawing colour of channel `channel`: hue stepped by the golden ratio from 0.56.
double channelHue(std::size_t channel);
QColor channelColor(std::size_t channel);

} // namespace loopgeometry
} // namespace tq
