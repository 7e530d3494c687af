#pragma once
// DocumentExtras: what Studio keeps per open document beside its Session: the markers and the
// format of the file it came from. Looked up by document id, so an undo or redo that names a
// document finds it whichever tab is active.
#include "main/analysis/SourceAudioFormat.hpp"
#include "main/waveform/Cue.hpp"

#include <optional>
#include <vector>

namespace tq {

struct DocumentExtras {
    std::vector<Cue> markers;
    std::optional<SourceAudioFormat> sourceFormat;
};

} // namespace tq
