#pragma once
// Atomic file writes for the VST3 hosting code (plain C++, usable in the helper and the live
// library alike): a sibling temporary file, synced and renamed over the target, so a reader sees
// the old file or the new one, never a partial one.
#include <string>
#include <string_view>

namespace tq::vst {

// Writes `bytes` to `path` with the permissions of an ordinary new file (0666 less the umask).
// False on any failure; the target is then untouched and the temporary file gone.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace tq::vst
