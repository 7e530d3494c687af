// Studio: the edit commands on the active document (copy, cut, paste, delete, crop) with their
// guards, and the preparation of fade curves and envelope points.
#include "main/studio/Studio.hpp"

#include "main/directfx/DirectEffectsModel.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/StudioJob.hpp"

#include <algorithm>
#include <compare>

namespace tq {

namespace {

// The bytes a delete of `removed` allocates: the audio left around it.
uint64_t removalBytes(const AudioClip& audio, const TimeRange& removed) {
    return sampleBytes(audio.frames() - audio.bounds(removed).count(), audio.channelCount());
}

} // namespace

bool Studio::structuralEditAllowed() {
    if (!hasFile()) return false;
    if (!selectedChannel()) return true;
    setStatus(
        QStringLiteral("Select all channels for length-changing edits, or Copy to New to edit this channel "
                       "independently."));
    return false;
}

void Studio::copySelection() {
    if (!hasFile() || busy()) return;
    const TimeRange span = range();
    const AudioClip input = editInput();
    if (!roomForWork(*this, trimmedBytes(input, span))) return;
    AudioClip copied;
    if (!withinMemory(*this, [&] { copied = input.trim(span); })) return;
    setClipboard(std::move(copied));
    setHasClipboard(true);
    setStatus(QStringLiteral("Copied ") +
              QString::fromStdString(AudioClip::timeString(span.upper - span.lower)) +
              QStringLiteral(" of audio."));
}

void Studio::cutSelection() {
    if (!canEdit() || !selection()) return;
    // Both or neither: what is cut is on the clipboard.
    if (!active().sections &&
        !roomForWork(*this, trimmedBytes(editInput(), range()) + removalBytes(clip(), *selection())))
        return;
    const std::optional<AudioClip> before = clipboard();
    copySelection();
    if (clipboard() && !sameValue(clipboard(), before)) deleteSelection();
}

void Studio::pasteAudio() {
    // A document arranged in sections takes the audio as a new section.
    if (active().sections) {
        if (clipboard()) pasteSections(*clipboard());
        return;
    }
    if (!structuralEditAllowed() || !canEdit() || !clipboard()) return;
    const AudioClip pasted = *clipboard();
    const double at = playhead();
    if (pasted.rate == clip().rate && pasted.channelCount() == clip().channelCount() &&
        !roomForWork(*this, sampleBytes(clip().frames() + pasted.frames(), pasted.channelCount())))
        return;
    std::optional<AudioClip> result;
    if (!withinMemory(*this, [&] { result = clip().inserting(pasted, at); })) return;
    if (!result) {
        setStatus(QStringLiteral("Paste requires matching sample rates and channel counts."));
        return;
    }
    std::vector<Cue> moved = Cue::inserting(markers(), at, double(pasted.frames()) / pasted.rate);
    setSelection(std::nullopt);
    setViewport(TimeRange{0, 1});
    commit(QStringLiteral("Paste audio"), *result, std::move(moved));
}

void Studio::deleteSelection() {
    if (active().sections) {
        selectionSectionEdit(false);
        return;
    }
    if (!structuralEditAllowed() || !canEdit() || !selection()) return;
    const TimeRange removed = *selection();
    if (!roomForWork(*this, removalBytes(clip(), removed))) return;
    std::optional<AudioClip> result;
    if (!withinMemory(*this, [&] { result = clip().removing(removed); })) return;
    if (!result) {
        setStatus(QStringLiteral("Select less than the whole file to delete audio."));
        return;
    }
    std::vector<Cue> moved = Cue::removing(markers(), removed);
    setSelection(std::nullopt);
    setViewport(TimeRange{0, 1});
    if (playhead() != removed.lower) setPlayhead(removed.lower);
    commit(QStringLiteral("Delete selection"), *result, std::move(moved));
}

void Studio::trim() {
    if (active().sections) {
        selectionSectionEdit(true);
        return;
    }
    if (!structuralEditAllowed() || !selection() || compare() || busy() || previewEnabled()) return;
    const TimeRange kept = *selection();
    if (!roomForWork(*this, trimmedBytes(clip(), kept))) return;
    AudioClip result;
    if (!withinMemory(*this, [&] { result = clip().trim(kept); })) return;
    std::vector<Cue> moved = Cue::cropped(markers(), kept);
    setSelection(std::nullopt);
    setViewport(TimeRange{0, 1});
    if (playhead() != 0) setPlayhead(0);
    commit(QStringLiteral("Trim to selection"), result, std::move(moved));
}

void Studio::prepareFadeCurve(bool fadeIn) {
    if (!canEdit()) return;
    // A fade preview is drawn on the waveform, not on the before/after comparison.
    DirectEffectsModel::shared().setSplit(false);
    if (selection())
        fitSelection();
    else
        setViewport(TimeRange{0, 1});
    // A fresh settings event: the curve becomes its own undo step, not part of an earlier input.
    ParameterUndoContext::event = Uuid::random();
    const bool wasActive = ParameterUndoContext::active;
    ParameterUndoContext::active = true;
    EnvelopePoint first, last;
    first.time = 0;
    first.gain = fadeIn ? 0 : 1;
    last.time = 1;
    last.gain = fadeIn ? 1 : 0;
    setEnvelopePoints({first, last});
    setShowEnvelope(true);
    setEditorTool(EditorTool::envelope);
    setInspectorTab(QStringLiteral("Fades"));
    ParameterUndoContext::active = wasActive;
    setStatus(
        QStringLiteral("Drag points to adjust the fade; Alt-drag between points to bend it. Apply envelope "
                       "commits with Undo."));
}

void Studio::addEnvelopePoint() {
    const std::vector<EnvelopePoint>& points = envelopePoints();
    // A gap needs two points; a full envelope takes no more.
    if (points.size() >= 16 || points.size() < 2) return;
    std::vector<EnvelopePoint> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [](const EnvelopePoint& a, const EnvelopePoint& b) {
        return std::strong_order(a.time, b.time) < 0;
    });
    size_t widest = 0;
    double widestGap = -1;
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        const double gap = sorted[i + 1].time - sorted[i].time;
        if (gap > widestGap) {
            widestGap = gap;
            widest = i;
        }
    }
    EnvelopePoint added;
    added.time = (sorted[widest].time + sorted[widest + 1].time) / 2;
    added.gain = (sorted[widest].gain + sorted[widest + 1].gain) / 2;
    std::vector<EnvelopePoint> updated = points;
    updated.insert(updated.begin() + std::ptrdiff_t(widest + 1), added);
    setEnvelopePoints(updated);
    setShowEnvelope(true);
}

} // namespace tq
