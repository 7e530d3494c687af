#pragma once
// EnvelopePoint: one point of a gain envelope drawn over a selection or a file. Its coded form
// lives with the effect model; this is the value and the segment shaping shared by drawing and
// applying the envelope.
#include "main/audio/clip/Uuid.hpp"

#include <optional>

namespace tq {

struct EnvelopePoint {
    Uuid id = Uuid::random();
    // Position within the range the envelope applies to: 0 is its first sample, 1 its last.
    double time = 0;
    // Linear gain at the point.
    double gain = 1;
    // Shape of the segment starting here; none, non-finite or within ±0.0001 of 0 mean no curve.
    std::optional<double> curve;

    // The shaped fraction of the segment that starts at this point, for a fraction x (limited to 0...1).
    double progress(double x, bool smooth) const;

    bool operator==(const EnvelopePoint&) const = default;
};

} // namespace tq
