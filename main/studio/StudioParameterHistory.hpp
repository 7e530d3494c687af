#pragma once
// The rack's part of Studio's settings history: the text that completes the undo key of one change
// of the rack, so that only repeated changes of the same parameters of the same slot merge into
// one step. Plain function, any thread.
#include "main/audio/model/RackEffect.hpp"

#include <QString>

#include <vector>

namespace tq {

// "structure" when the slots' identities differ in count or order; otherwise, for every position
// whose slots differ, "<SLOT-UUID>:<changed keys, sorted, joined by ','>:<whether enabled
// changed>", joined by ';' in rack order (empty when the racks are equal).
QString rackChangeDetail(const std::vector<RackEffect>& before, const std::vector<RackEffect>& after);

} // namespace tq
