#pragma once
// A self-test's hard condition: when it fails the process ends at once with a non-zero status
// and no message (what was printed so far is flushed).
#include <cstdio>
#include <cstdlib>

namespace tq {

inline void hardCheck(bool condition) {
    if (condition) return;
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace tq
