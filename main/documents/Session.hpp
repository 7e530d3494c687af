#pragma once
// Session: one open document (one tab): its identity, title, the audio as opened and as edited,
// its undo and redo lists, the format of the file it came from and its markers. A plain value;
// copies share the audio buffers, not the samples.
#include "main/analysis/SourceAudioFormat.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/bench/BenchSnapshot.hpp"
#include "main/documents/PlistValue.hpp"
#include "main/history/EditState.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "main/waveform/Cue.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace tq {

struct Session {
    Uuid id = Uuid::random();
    // The tab title: the file name with extension, or the stored project name.
    QString name;
    // The audio as opened, never edited (A/B compare plays it).
    AudioClip original;
    AudioClip clip;
    std::vector<EditState> history;
    std::vector<EditState> redo;
    // The history's bounds have removed its oldest steps: its first state is no longer the audio
    // as opened, and undoing everything cannot reach that.
    bool historyTrimmed = false;
    bool demo = false;
    // The format of the file the audio came from; none for audio that never came from a file or
    // whose format could not be read.
    std::optional<SourceAudioFormat> sourceFormat;
    std::optional<SpatialFormat> spatialFormat;
    // In the order they were added; every undo step carries a copy.
    std::vector<Cue> markers;
    // The bars-and-beats grid; none means the default grid.
    std::optional<MusicalGrid> music;
    // The section arrangement the audio is rendered from; none: the audio is edited as plain audio.
    std::optional<SectionTimeline> sections;
    // The compare bench's saved rack versions, in capture order (at most four).
    std::vector<BenchSnapshot> bench;
    // The audio the document's file holds (as opened or last saved), by buffer identity. Held
    // weakly, so it keeps no samples alive; none for audio that never came from a file.
    std::vector<std::weak_ptr<const Samples>> storedChannels;
    double storedRate = 0;

    // Records the audio `stored` as what the document's file now holds.
    void markStored(const AudioClip& stored);
    // Whether the audio differs from what the file holds. The undo list cannot tell: once its
    // oldest steps are dropped, undoing everything ends on audio the file never held.
    bool audioDiffersFromStored() const;
    // The edited mark: steps to undo, or audio the file does not hold.
    bool edited() const { return !history.empty() || audioDiffersFromStored(); }

    // What stands in for the active document while no file is open: a fresh id, no name, and one
    // channel of no samples at 44100 Hz as both original and edited audio.
    static Session empty();
};

} // namespace tq
