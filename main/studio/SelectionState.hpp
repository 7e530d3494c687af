#pragma once
// SelectionState: what is selected in the active document: the time range, the one edited
// channel, the live gain preview on the selection, the spectral box, and the keyboard anchor.
// Plain values; Studio publishes their changes and runs their side effects.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <optional>

namespace tq {

struct SelectionState {
    std::optional<Uuid> selectedSection;
    bool selectionDragging = false;
    std::optional<TimeRange> selection;
    std::optional<int> selectedChannel;
    double selectionGainDB = 0;
    // Frequency band in Hz of the spectral box.
    std::optional<TimeRange> spectralBand;
    double spectralGain = -12;
    std::optional<double> keyboardAnchor;
    bool selectionInSamples = false;

    // The selection, or the whole of audio of the given duration.
    TimeRange range(double duration) const { return selection ? *selection : TimeRange{0, duration}; }
};

// Closed ranges are equal when both bounds are.
inline bool sameRange(const TimeRange& a, const TimeRange& b) {
    return a.lower == b.lower && a.upper == b.upper;
}
inline bool sameRange(const std::optional<TimeRange>& a, const std::optional<TimeRange>& b) {
    if (!a || !b) return !a && !b;
    return sameRange(*a, *b);
}

} // namespace tq
