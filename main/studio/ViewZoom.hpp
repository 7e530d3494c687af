#pragma once
// ViewZoom: the arithmetic of zooming the time axis. A view is a range of fractions of the file
// (0...1 is the whole file); the narrowest view shows 16 samples. Pure; any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>

namespace tq {

struct ViewZoom {
    // `range` with its span multiplied by `factor` (within 16 samples ... the whole file) around
    // `anchor`, which keeps its relative place on screen unless the view would leave 0...1.
    static TimeRange horizontal(const TimeRange& range, double factor, double anchor, int64_t frames);
};

} // namespace tq
