#pragma once
// AudioBatchItem: one entry of the export tool's batch list: a file on disk, a clip given
// directly, or an open document. A document entry holds the document's identity, not its audio:
// the batch takes the document's edited audio when the entry's turn comes. A plain value.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <QString>

#include <optional>

namespace tq {

struct AudioBatchItem {
    Uuid id = Uuid::random();
    // Shown in the list and used as the base of the output names.
    QString name;
    // The file on disk (a local path), read when the batch reaches the entry.
    std::optional<QString> url;
    // Audio given directly; used as it stands.
    std::optional<AudioClip> audio;
    // The open document the entry stands for; resolved when the batch reaches the entry.
    std::optional<Uuid> document;
    SpatialFormat spatial = SpatialFormat::discrete;
    // "Waiting", "Processing…", "Done", "Done · 9 formats" or "Failed: " and the reason.
    QString result = QStringLiteral("Waiting");
    // The first file written for the entry.
    std::optional<QString> output;

    bool operator==(const AudioBatchItem& other) const {
        return id == other.id && name == other.name && url == other.url && document == other.document &&
               spatial == other.spatial && result == other.result && output == other.output &&
               audio.has_value() == other.audio.has_value() &&
               (!audio || (audio->rate == other.audio->rate && audio->channels == other.audio->channels));
    }
};

} // namespace tq
