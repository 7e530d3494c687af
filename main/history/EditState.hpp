#pragma once
// EditState: one step of a document's undo or redo list. An audio step holds the document's audio
// and markers on the other side of the step (in `history` the state before it, in `redo` the
// state after it); a settings step holds the recorded group of setting changes, an empty clip and
// no markers. Clips share their channel buffers, so a step holds references to samples, never
// copies.
#include "main/audio/clip/AudioClip.hpp"
#include "main/history/ParameterGroup.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "main/waveform/Cue.hpp"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tq {

struct EditState {
    QString label;
    AudioClip clip;
    std::vector<Cue> markers;
    // The section arrangement on the other side of an audio step (none: no arrangement).
    std::optional<SectionTimeline> sections;
    // The document's own grid on the other side of an audio step (none: the default grid).
    std::optional<MusicalGrid> music;
    // Present only in a settings step; shared with the tracker that may still merge into it.
    std::shared_ptr<ParameterGroup> parameters;

    bool isSettings() const { return parameters != nullptr; }

    // An audio step: the document's audio, markers, arrangement and grid on the other side of an
    // edit.
    static EditState audio(QString label, AudioClip clip, std::vector<Cue> markers,
                           std::optional<MusicalGrid> music = std::nullopt,
                           std::optional<SectionTimeline> sections = std::nullopt);

    // A settings step for a newly opened group: its label, a clip without channels at 48000 Hz.
    static EditState settings(std::shared_ptr<ParameterGroup> group);

    // Sample memory the step counts for: channels × frames of the first channel × 4 bytes,
    // counted in full even when the buffers are shared with other steps.
    int64_t sampleBytes() const;
};

// What the status line adds when a commit has removed older steps to keep within the memory bound.
inline constexpr const char* kHistoryTrimmedMessage =
    "Older undo steps were removed to keep the history within 256 MB.";

// The bounds of a document's undo list.
struct EditHistory {
    static constexpr int maxAudioSteps = 12;
    static constexpr int64_t maxSampleBytes = 268435456; // 256 MiB, inclusive
    static constexpr size_t maxEntries = 200;            // applied when a settings step is appended

    // What bounding a list removed: how many entries, and whether any went for the memory bound
    // (rather than for the count of audio steps).
    struct Removal {
        size_t entries = 0;
        bool forMemory = false;
    };
    // Removes entries from the oldest end, whatever their kind, until at most 12 audio steps and
    // at most 256 MiB of samples remain, but never the last remaining entry.
    static Removal bound(std::vector<EditState>& history);

    // Appends a settings step, discards the redo list and drops the one oldest entry when the
    // list then holds more than 200.
    static void appendSettings(std::vector<EditState>& history, std::vector<EditState>& redo,
                               std::shared_ptr<ParameterGroup> group);

    static int64_t sampleMemory(const std::vector<EditState>& history);
    static int audioSteps(const std::vector<EditState>& history);
};

} // namespace tq
