// Studio: remembered selections, In and Out at the play head, and cut and edge auditions, which
// play an AuditionPlan through the live player without the rack and map its position back to file
// time.
#include "main/studio/Studio.hpp"

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

double snapped(double time, double rate) {
    return std::round(time * rate) / rate;
}

} // namespace

void Studio::bookmarkSelection() {
    if (!hasFile() || busy() || !selection()) return;
    selectionBookmarks_[active().id] = SelectionBookmark{*selection(), selectedChannel(), clip().frames()};
    setStatus(QStringLiteral("Selection remembered for this file, including its channel."));
}

bool Studio::canRecallSelection() const {
    if (!hasFile()) return false;
    const auto found = selectionBookmarks_.find(active().id);
    return found != selectionBookmarks_.end() && found->second.frames == clip().frames() &&
           duration() >= found->second.region.upper;
}

void Studio::recallSelection() {
    const auto found = hasFile() ? selectionBookmarks_.find(active().id) : selectionBookmarks_.end();
    if (busy() || !canRecallSelection() || found == selectionBookmarks_.end()) {
        setStatus(QStringLiteral("No saved selection for this file length. Remember a selection first."));
        return;
    }
    const SelectionBookmark bookmark = found->second;
    stop();
    setSelectedChannel(bookmark.channel);
    setSelection(bookmark.region);
    setPlayhead(bookmark.region.lower);
    fitSelection();
    setStatus(QStringLiteral("Remembered selection restored."));
}

void Studio::markSelectionEdge(bool out) {
    if (!hasFile() || busy() || previewEnabled()) return;
    const double rate = clip().rate;
    const double length = duration();
    const double p = std::clamp(snapped(playhead(), rate), 0.0, length);
    if (out) {
        const double start = selection() ? selection()->lower : 0;
        if (p > start) setSelection(TimeRange{start, p});
        setStatus(QStringLiteral("Selection Out set at playhead."));
        return;
    }
    const double end = selection() ? selection()->upper : length;
    if (end > p)
        setSelection(TimeRange{p, end});
    else if (p + 1 / rate <= length)
        setSelection(TimeRange{p, p + 1 / rate});
    setStatus(QStringLiteral("Selection In set at playhead."));
}

void Studio::audition(const QString& mode) {
    if (!hasFile() || busy()) return;
    const bool cut = mode == QLatin1String("cut");
    if (cut && (!selection() || selectedChannel())) {
        setStatus(QStringLiteral("Select a time range across all channels to preview a cut."));
        return;
    }
    const TimeRange region = selection().value_or(TimeRange{playhead(), playhead()});
    std::optional<AuditionPlan> plan = AuditionPlan::make(clip(), region, mode.toStdString());
    if (!plan) {
        setStatus(QStringLiteral("There is no audio outside this selection to preview."));
        return;
    }
    stop();
    AudioClip monitor = plan->audio;
    const std::optional<int> channel = selectedChannel();
    if (channel && *channel >= 0 && size_t(*channel) < monitor.channelCount())
        monitor = AudioClip({monitor.channels[size_t(*channel)]}, clip().rate);
    try {
        livePlayer_ = std::make_unique<LiveRackPlayer>(
            monitor, 0.0, false, std::vector<std::unique_ptr<LiveRackStep>>{}, transport_.listeningVolume,
            transport_.playbackSpeed, 0.0);
    } catch (const std::exception& error) {
        stop();
        setStatus(QString::fromStdString(error.what()));
        return;
    }
    transport_.playbackStart = plan->sourceTime(0);
    transport_.playbackEnd = double(plan->segments.back().end) / clip().rate;
    auditionPlan_ = std::move(plan);
    setPlayhead(transport_.playbackStart);
    setPlaying(true);
    setStatus(cut ? QStringLiteral("CUT PREVIEW · hearing the join, without changing the file.")
                  : QStringLiteral("EDGE PREVIEW · two seconds before and after the edge."));
}

} // namespace tq
