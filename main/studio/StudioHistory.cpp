// Studio: the edit history: commit, undo and redo of audio edits and settings steps.
#include "main/studio/Studio.hpp"

#include "main/devices/AudioRecorder.hpp"
#include "main/history/ParameterUndoContext.hpp"

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace tq {

namespace {

// Whether any of `count` samples is NaN or infinite. Eight lanes of exponent bits side by side,
// which the compiler makes vector operations: an all-ones exponent carries into the top bit.
bool holdsNonFiniteSample(const float* samples, std::size_t count) {
    constexpr std::uint32_t exponent = 0x7F800000u, carry = 0x00800000u;
    std::uint32_t seen[8] = {};
    const std::size_t whole = count - count % 8;
    for (std::size_t i = 0; i < whole; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            seen[k] |= (std::bit_cast<std::uint32_t>(samples[i + k]) & exponent) + carry;
    for (std::size_t i = whole; i < count; ++i)
        seen[0] |= (std::bit_cast<std::uint32_t>(samples[i]) & exponent) + carry;
    std::uint32_t all = 0;
    for (std::uint32_t lane : seen)
        all |= lane;
    return (all & 0x80000000u) != 0;
}

// Whether any sample of the channels `edited` holds anew (those not shared with `current`) is NaN
// or infinite. Long audio is looked at by several threads, a stretch each, so that the commit of
// an hour of audio stays a moment on the main thread.
bool editHoldsNonFinite(const AudioClip& edited, const AudioClip& current) {
    std::vector<std::pair<const float*, std::size_t>> stretches;
    constexpr std::size_t stretch = std::size_t(1) << 22;
    for (const Channel& channel : edited.channels) {
        if (!channel ||
            std::find(current.channels.begin(), current.channels.end(), channel) != current.channels.end())
            continue;
        for (std::size_t at = 0; at < channel->size(); at += stretch)
            stretches.emplace_back(channel->data() + at, std::min(stretch, channel->size() - at));
    }
    const std::size_t threads =
        std::min<std::size_t>(stretches.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> found = false;
    const auto look = [&] {
        for (std::size_t k; !found && (k = next++) < stretches.size();)
            if (holdsNonFiniteSample(stretches[k].first, stretches[k].second)) found = true;
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(look);
        } catch (const std::system_error&) {
            // No thread to be had: this one looks at the rest.
        }
        look();
    }
    return found;
}

} // namespace

bool Studio::canUndo() const {
    return hasFile() ? !active().history.empty() : !globalSettingsHistory_->past().empty();
}

bool Studio::canRedo() const {
    return hasFile() ? !active().redo.empty() : !globalSettingsHistory_->future().empty();
}

AudioClip Studio::mergeChannel(const AudioClip& edited) const {
    const AudioClip& current = active().clip;
    const std::optional<int> channel = selection_.selectedChannel;
    if (!channel || *channel < 0 || size_t(*channel) >= current.channelCount() ||
        edited.frames() != current.frames())
        return edited;
    AudioClip merged = current;
    const size_t index = size_t(*channel);
    if (edited.channelCount() == 1)
        merged.channels[index] = edited.channels[0];
    else if (index < edited.channelCount())
        merged.channels[index] = edited.channels[index];
    // An edit without a channel for the selected index leaves the document's audio as it is.
    return merged;
}

void Studio::commit(const QString& label, const AudioClip& edited, std::optional<std::vector<Cue>> markers,
                    std::optional<MusicalGrid> music, std::optional<ProcessRecipe> recipe,
                    std::optional<SectionTimeline> sections) {
    if (!hasFile()) return;
    const AudioClip& current = active().clip;
    const std::optional<int> channel = selection_.selectedChannel;
    if (channel && *channel >= 0 && size_t(*channel) < current.channelCount() &&
        edited.frames() != current.frames() && edited.channelCount() != current.channelCount()) {
        // Taken whole, a shorter or longer edit of one channel would replace every other channel.
        setStatus(label +
                  QStringLiteral(" not applied: it changes the length of one channel only. Select all "
                                 "channels for edits that change the length."));
        return;
    }
    // A sample that is no number has no faithful form in any file and reaches the sound card as
    // noise: such a result is never stored, whichever edit made it.
    if (editHoldsNonFinite(edited, current)) {
        setStatus(label + QStringLiteral(" not applied: the result holds samples that are not finite "
                                         "numbers. The audio is unchanged."));
        return;
    }
    ParameterUndoContext::Suppression suppressed;
    parameterHistory_->activeGroup.reset();
    setSelectionGainDB(0);
    const AudioClip merged = mergeChannel(edited);
    stop();
    invalidatePreview();

    Session& document = *documents_.activeSession();
    document.history.push_back(
        EditState::audio(label, document.clip, document.markers, document.music, document.sections));
    document.redo.clear();
    const EditHistory::Removal removed = EditHistory::bound(document.history);
    if (removed.entries > 0) document.historyTrimmed = true;
    const double newDuration = merged.duration();
    std::vector<Cue> kept = Cue::finiteOnly(markers ? std::move(*markers) : document.markers);
    std::erase_if(kept, [newDuration](const Cue& marker) { return marker.time > newDuration; });
    document.markers = std::move(kept);
    if (music) document.music = std::move(music);
    // An edit that passes no arrangement ends it; its undo brings it back.
    document.sections = std::move(sections);
    document.clip = merged;
    documentsEdited();
    // Only a recipe edit can be repeated; any other edit forgets the last one.
    publish(lastProcess_, recipe, &Studio::lastProcessChanged);

    setCompare(false);
    setPlayhead(std::min(newDuration, playhead()));
    if (selection_.selection && selection_.selection->upper > newDuration) setSelection(std::nullopt);
    setRevision(settings_.revision + 1);
    setStatus(label + QStringLiteral(" applied. Compare A/B or undo to go back."));
    if (removed.forMemory) tellHistoryTrimmed();
}

void Studio::tellHistoryTrimmed() {
    const QString notice = QString::fromUtf8(kHistoryTrimmedMessage);
    setStatus(status() + QLatin1Char(' ') + notice);
    // Callers often put their own outcome in the status line right after the commit: the notice is
    // added to whatever it says once they are done, unless it is there already.
    QPointer<Studio> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, notice] {
            if (!self || self->status().contains(notice)) return;
            const QString said = self->status();
            const bool sentence = said.isEmpty() || said.endsWith(QLatin1Char('.'));
            self->setStatus(said + (sentence ? QStringLiteral(" ") : QStringLiteral(" \u00b7 ")) + notice);
        },
        Qt::QueuedConnection);
}

void Studio::undo() {
    undoOrRedo(true);
}
void Studio::redo() {
    undoOrRedo(false);
}

void Studio::undoOrRedo(bool undoing) {
    if (settings_.busy) return;
    // A take in preparation or running holds busy too; the recorder is asked as well, so no
    // history step ever lands in the middle of a take.
    if (recorder_ && (recorder_->recording() || recorder_->pending())) return;
    parameterHistory_->activeGroup.reset();
    if (!hasFile()) {
        if (undoing)
            globalSettingsHistory_->undo();
        else
            globalSettingsHistory_->redo();
        emit changed();
        return;
    }
    Session* document = documents_.activeSession();
    std::vector<EditState>& from = undoing ? document->history : document->redo;
    if (from.empty()) return;
    EditState step = std::move(from.back());
    from.pop_back();
    ParameterUndoContext::Suppression suppressed;
    const QString verb = undoing ? QStringLiteral("Undid ") : QStringLiteral("Redid ");

    if (step.isSettings()) {
        {
            ParameterUndoContext::Suppression restoring;
            if (undoing)
                step.parameters->runUndo();
            else
                step.parameters->runRedo();
        }
        // The restored setters may have touched the documents: look the document up again.
        document = documents_.activeSession();
        const QString label = step.label;
        (undoing ? document->redo : document->history).push_back(std::move(step));
        documentsEdited();
        setStatus(verb + label + QLatin1Char('.'));
        return;
    }

    stop();
    invalidatePreview();
    document = documents_.activeSession();
    (undoing ? document->redo : document->history)
        .push_back(EditState::audio(step.label, document->clip, document->markers, document->music,
                                    document->sections));
    document->clip = step.clip;
    document->markers = step.markers;
    document->sections = step.sections;
    document->music = step.music;
    documentsEdited();
    setCompare(false);
    setSelection(std::nullopt);
    setViewport(TimeRange{0, 1});
    setPlayhead(0);
    setRevision(settings_.revision + 1);
    setStatus(verb + step.label.toLower() + QLatin1Char('.'));
}

} // namespace tq
