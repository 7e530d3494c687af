// Studio: the side effects of a new selection or edited channel.
#include "main/studio/Studio.hpp"

#include "main/history/ParameterUndoContext.hpp"

namespace tq {

void Studio::setSelection(const std::optional<TimeRange>& value) {
    const bool same = sameRange(selection_.selection, value);
    publish(selection_.selection, value, &Studio::selectionChanged);
    if (same) return;
    {
        // The gain preview belongs to the old range; resetting it is no user change.
        ParameterUndoContext::Suppression suppressed;
        setSelectionGainDB(0);
    }
    invalidatePreview();
    if (!value) setSpectralBand(std::nullopt);
}

void Studio::setSelectedChannel(std::optional<int> value) {
    const bool same = selection_.selectedChannel == value;
    publish(selection_.selectedChannel, value, &Studio::selectedChannelChanged);
    if (same) return;
    {
        ParameterUndoContext::Suppression suppressed;
        setSelectionGainDB(0);
    }
    stop();
    invalidatePreview();
}

} // namespace tq
