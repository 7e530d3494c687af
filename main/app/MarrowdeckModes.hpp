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

// Runs the chain in order and returns the exit code: 0 after the last member. A thrown error
// leaves for the caller (the row prints it); a member not built yet prints "FAIL: <member> is not
// available in this build." on `out` and ends the chain blocked, so no later member runs.
int runSelfTestChain(const std::vector<ChainMember>& chain, std::FILE* out = stdout);

// Whether the mode of `flag` plays or records on a device; every other mode runs device-free (it
// never starts the sound system, so a stalled sound server cannot hold it up).
bool modeUsesDevices(const std::string& flag);

} // namespace tq
