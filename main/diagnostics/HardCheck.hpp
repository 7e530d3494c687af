#pragma once
// A self-test's output line, and its hard condition: when that fails the process ends at once
// with a non-zero status and no message (what was printed so far is flushed).
#include <cstdio>
#include <cstdlib>

namespace tq {

// Prints one result line at once (the modes' output may be piped).
inline void printLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

inline void hardCheck(bool condition) {
    if (condition) return;
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace tq
