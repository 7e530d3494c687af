#pragma once
// A self-test's output line, and its hard condition: when that fails the process ends at once
// with a non-zero status and no message (what was printed so far is flushed). Scratch folders a
// mode registers are removed first, so a hard stop leaves nothing behind in the temporary folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tq {

// Prints one result line at once (the modes' output may be piped).
inline void printLine(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The scratch folders that a hard stop removes. Main thread only.
inline std::vector<std::filesystem::path>& hardCheckFolders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// Removes every registered folder; errors are ignored (the process is ending or the mode is done).
inline void removeHardCheckFolders() {
    std::vector<std::filesystem::path> folders;
    folders.swap(hardCheckFolders());
    for (const auto& folder : folders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Registers a scratch folder for the hard stop while it lives, and removes it on every other way
// out of the scope that holds it.
class HardCheckFolder {
  public:
    explicit HardCheckFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        hardCheckFolders().push_back(folder_);
    }
    ~HardCheckFolder() {
        auto& folders = hardCheckFolders();
        std::erase(folders, folder_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    HardCheckFolder(const HardCheckFolder&) = delete;
    HardCheckFolder& operator=(const HardCheckFolder&) = delete;
    const std::filesystem::path& path() const { return folder_; }

  private:
    std::filesystem::path folder_;
};

inline void hardCheck(bool condition) {
    if (condition) return;
    removeHardCheckFolders();
    std::fflush(stdout);
    std::_Exit(1);
}

} // namespace tq
