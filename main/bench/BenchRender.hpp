#pragma once
// One rendered passage of a comparison: the dry edited audio (no snapshot) or one snapshot's
// output, with its level. Every render of every build gets a fresh id.
#include "main/bench/BenchAudio.hpp"

#include <memory>

namespace tq {

struct BenchRender {
    Uuid id;
    // The snapshot rendered; none for the dry passage. Shared so that the plain layer needs no
    // knowledge of the snapshot's coding.
    std::shared_ptr<const BenchSnapshot> snapshot;
    AudioClip clip;
    BenchStatistics statistics;
};

} // namespace tq
