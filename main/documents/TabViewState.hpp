#pragma once
// TabViewState: what a document tab remembers of its view while another tab is active.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"

#include <optional>
#include <vector>

namespace tq {

struct TabViewState {
    std::optional<TimeRange> selection;
    // The visible part of the file as fractions 0...1.
    TimeRange viewport{0, 1};
    double playhead = 0;
    double zoomY = 1;
    // The edited channel; none means all channels.
    std::optional<int> channel;
    std::optional<std::vector<EnvelopePoint>> envelope;
    bool showEnvelope = false;

    // The state as it still fits `clip`: a channel beyond its channel count and a selection ending
    // after its end are dropped, a play head beyond its end moves to the end.
    TabViewState fittedTo(const AudioClip& clip) const;
};

} // namespace tq
