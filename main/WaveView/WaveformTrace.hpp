#pragma once
// waveformTrace: one channel as vector paths at any zoom. Up to 8 samples per point it is one
// polyline through the samples (a move-to and line-to elements), from the sample at or left of the
// viewport's start to the one at or right of its end, so the line crosses both plot edges; above
// 6 points per sample it adds a 4 × 4 dot on every sample. Further out it is one vertical segment
// per column at x + 0.5, from the column's maximum to its minimum over the column's samples and one
// more on each side, so neighbouring columns join; with a peak index that costs one statistics
// call per column whatever the file's length, without one it scans the samples.
// Pure apart from making the paths; any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <QPainterPath>

#include <span>

namespace tq {

class WavePeakIndex;

struct WaveTrace {
    QPainterPath path; // stroked, line width 1
    QPainterPath dots; // filled; empty outside sample mode
};

// `viewport` in fractions of the channel, `width` the plot width in points, `mid` the baseline's
// y, `amplitude` points per unit of sample value. An empty channel, a width of 0 or less or an
// empty viewport give two empty paths.
WaveTrace waveformTrace(std::span<const float> samples, const TimeRange& viewport, double width, double mid,
                        double amplitude, const WavePeakIndex* index);

} // namespace tq
