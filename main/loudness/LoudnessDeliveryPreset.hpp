#pragma once
// LoudnessDeliveryPreset: the fixed table of eight loudness delivery targets (broadcast standards,
// streaming services and editable starting points) and the one-line delivery check of a
// measurement against one of them. The check never certifies: every passing verdict names what
// remains unverified. Loading a preset only sets the studio's loudness settings; it processes no
// audio. The table is immutable; assessment is pure (any thread); load and matches read or write
// the Studio and so belong to the main thread.
#include "main/audio/dsp/AudioReport.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tq {

class Studio;

struct LoudnessDeliveryPreset {
    std::string id;     // stable key
    std::string name;   // short name, " · " and a qualifier
    std::string family; // "Standards", "Streaming" or "Starting points"
    double target = 0;  // integrated loudness, LUFS
    double ceiling = 0; // true-peak boundary in dBTP, loaded as the sample ceiling too
    double tolerance = 0;
    std::string note;
    std::string source; // link to the published rule or help page
    bool workingReference = false;

    // The table in button order: ebu, atsc, spotify, soundcloud, apple-podcasts, youtube,
    // apple-music, amazon.
    static const std::vector<LoudnessDeliveryPreset>& all();
    // The row with this id, if any.
    static const LoudnessDeliveryPreset* find(const std::string& id);

    // The part of `name` before the first " · ".
    std::string shortName() const;

    // The delivery-check message for one measurement. `current`: the report describes the audio
    // as it is now; `whole`: it covers the whole programme (no selection, no single channel).
    std::string assessment(const std::optional<AudioReport>& report, bool current, bool whole,
                           int channels) const;

    // Writes mode "LUFS", target, ceiling, limiting off and true-peak protection on into the
    // studio's loudness settings as one settings-undo step. Main thread.
    void load(Studio& studio) const;
    // Whether the studio's mode is "LUFS" with this target and ceiling (within 1e-5).
    bool matches(const Studio& studio) const;
};

} // namespace tq
