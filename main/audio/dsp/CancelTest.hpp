#pragma once
// The cancel test of long offline processes: asked before any work, at every index that is a
// multiple of 4096 within a pass, and once after the work. When it answers true the process gives
// back its input (or no result), never a partly processed one.
#include <functional>

namespace tq {

using CancelTest = std::function<bool()>;

// A test that never cancels, for callers without a job to stop.
inline bool neverCancelled() {
    return false;
}

} // namespace tq
