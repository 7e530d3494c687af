#pragma once
// A self-test's output line, and its hard condition: when that fails the process ends at once
// with a non-zero status and nothing more on standard output (what was printed so far is flushed).
//
// A mode that leaves traces outside the process (a scratch file or folder, a private settings
// file) registers their removal with a HardCheckCleanUp for as long as they exist: a failed hard
// check runs the registered clean-ups, newest first, before the process ends, so a failure never
// leaves them behind. The named form also writes the failed check's name on standard error, so a
// failure inside a long chain can be found. Main thread only.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace tq {

// Prints one result line at once (the modes' output may be piped).
inline void printLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

namespace hardcheck_detail {
struct CleanUp {
    const void* owner;
    std::function<void()> action;
};
inline std::vector<CleanUp>& cleanUps() {
    static std::vector<CleanUp> list;
    return list;
}
// Runs every registered clean-up once, newest first; a clean-up that throws is passed over.
inline void runCleanUps() {
    auto& list = cleanUps();
    while (!list.empty()) {
        auto action = std::move(list.back().action);
        list.pop_back();
        try {
            if (action) action();
        } catch (...) {
        }
    }
}
} // namespace hardcheck_detail

// Registers `action` while it lives; on the normal way out its destructor runs the action (errors
// ignored) and takes it off the list. A failed hard check runs it instead.
class HardCheckCleanUp {
  public:
    explicit HardCheckCleanUp(std::function<void()> action) {
        hardcheck_detail::cleanUps().push_back({this, std::move(action)});
    }
    ~HardCheckCleanUp() { run(); }
    HardCheckCleanUp(const HardCheckCleanUp&) = delete;
    HardCheckCleanUp& operator=(const HardCheckCleanUp&) = delete;

    // Runs the action now (once) and takes it off the list.
    void run() {
        auto& list = hardcheck_detail::cleanUps();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->owner != this) continue;
            auto action = std::move(it->action);
            list.erase(it);
            try {
                if (action) action();
            } catch (...) {
            }
            return;
        }
    }
};

// A scratch folder removed on every way out of the scope that holds it, a failed hard check
// included.
class HardCheckFolder {
  public:
    explicit HardCheckFolder(std::filesystem::path folder)
        : folder_(std::move(folder)), removal_([path = folder_] {
              std::error_code ignored;
              std::filesystem::remove_all(path, ignored);
          }) {}
    const std::filesystem::path& path() const { return folder_; }

  private:
    std::filesystem::path folder_;
    HardCheckCleanUp removal_;
};

// Ends the process for a failed hard check: the registered clean-ups run, `name` (when given)
// goes to standard error, and the status is 1.
[[noreturn]] inline void failHardCheck(const char* name) {
    std::fflush(stdout);
    hardcheck_detail::runCleanUps();
    if (name) {
        std::fprintf(stderr, "Hard check failed: %s\n", name);
        std::fflush(stderr);
    }
    std::_Exit(1);
}

inline void hardCheck(bool condition) {
    if (!condition) failHardCheck(nullptr);
}

inline void hardCheck(bool condition, const char* name) {
    if (!condition) failHardCheck(name);
}

} // namespace tq
