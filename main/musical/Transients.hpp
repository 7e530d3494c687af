#pragma once
// Timing quantise in two steps: transients() finds the hits of a clip (which become timing
// anchors the user may correct), quantised() moves the audio between the anchors so that each
// anchor lands on, or part of the way toward, its nearest grid position, without changing the
// pitch or the overall length. Pure functions on values; quantised renders every piece between
// anchors through the time-pitch unit, so its cost grows with the number of anchors: run both in
// the background.
#include "main/audio/clip/AudioClip.hpp"
#include "main/musical/MusicalGrid.hpp"

#include <vector>

namespace tq {

// Hit positions in samples from the clip's start, ascending. A 5 ms block counts as a hit when its
// peak reaches `sensitivity` (0.02...0.9; NaN counts as 0.9) of the loudest block peak and
// exceeds 1.8 times a follower of the recent peaks, at least 60 ms after the previous hit.
std::vector<std::int64_t> transients(const AudioClip& clip, double sensitivity);

// The clip with every anchor (a sample position) moved toward grid.nearest of its document time
// (offset + anchor / rate) by `strength` (0...1). Anchors at or before 0 or at or after the end are
// not used. The result has exactly the input's length.
//
// Throws PluginError: "Invalid musical grid." (an invalid grid, or strength outside 0...1);
// "Timing anchors would overlap or cross a selection boundary. Use a finer grid, less strength,
// or adjust the Hit markers."; and the errors of musicalTransform (a piece that would need a speed
// outside 25 %...400 %).
AudioClip quantised(const AudioClip& clip, const std::vector<std::int64_t>& anchors, const MusicalGrid& grid,
                    double offset, double strength);

// The bytes quantised allocates for a clip of this shape besides the clip itself: the result and
// the largest piece with its transform. What it refuses counts nothing.
std::uint64_t quantisedBytes(std::int64_t frames, std::size_t channels, double rate,
                             const std::vector<std::int64_t>& anchors, const MusicalGrid& grid, double offset,
                             double strength);

// Where quantised puts the anchor at `position`: the target sample of its moved time.
std::int64_t quantisedTarget(std::int64_t position, double rate, const MusicalGrid& grid, double offset,
                             double strength);

// Whether quantised uses the anchor at `position` in a clip of `frames` frames.
inline bool usableAnchor(std::int64_t position, std::int64_t frames) {
    return position > 0 && position < frames;
}

} // namespace tq
