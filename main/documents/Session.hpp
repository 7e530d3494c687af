#pragma once
// Session: one open document (one tab): its identity, title, the audio as opened and as edited,
// and its undo and redo lists. A plain value; copies share the audio buffers, not the samples.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/history/EditState.hpp"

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
    bool demo = false;
    std::optional<SpatialFormat> spatialFormat;

    // What stands in for the active document while no file is open: a fresh id, no name, and one
    // channel of no samples at 44100 Hz as both original and edited audio.
    static Session empty();
};

} // namespace tq
