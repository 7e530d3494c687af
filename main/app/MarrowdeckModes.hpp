#pragma once
// Marrowdeck's command-line modes: the one table of switches, in the order they are tested.
#include "main/app/ModeTable.hpp"

namespace tq {

// Every switch of the application in testing order. A mode that is not built yet has no `run`:
// its switch still matches and the run ends blocked (77), so adding a mode means giving its row a
// `run`.
ModeTable marrowdeckModes();

// The members of "--self-test", in the order they run.
std::vector<ChainMember> selfTestChain();

} // namespace tq
