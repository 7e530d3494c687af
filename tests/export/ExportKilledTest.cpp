// The program killed in the middle of an export: its helper ends with it, and the scratch folder it
// left is swept by the next start (here the sweep the application runs at start, called directly),
// while the folders of a program still running stay.
#include "main/plugins/AudioTool.hpp"
#include "export/ExportTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using tqtest::ExportTest;

// The children of `parent` (from /proc), with their state letter.
std::vector<std::pair<pid_t, char>> childrenOf(pid_t parent) {
    std::vector<std::pair<pid_t, char>> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            found.emplace_back(pid, state);
    }
    ::closedir(proc);
    return found;
}

// Running, or ended but not yet reaped by whoever took it over.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

std::vector<std::string> scratchFolders(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Tonquill-", 0) == 0) names.push_back(entry.path().filename());
    return names;
}

TEST_F(ExportTest, AKilledExportLeavesNoHelperAndItsFolderIsSweptAtTheNextStart) {
    const auto config = scratch.dir / "config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // A converter that takes its time, so that the program is killed while it runs.
    const auto tools = scratch.dir / "tools";
    std::filesystem::create_directories(tools);
    for (const char* helper : {"TonquillMP3", "TonquillOgg"})
        std::filesystem::create_symlink(std::filesystem::path(tq::testsupport::binDir()) / helper, tools / helper);
    std::ofstream(tools / "TonquillConvert") << "#!/bin/sh\nexec sleep 60\n";
    std::filesystem::permissions(tools / "TonquillConvert", std::filesystem::perms::owner_all);
    ::setenv("TQ_TOOL_DIR", tools.c_str(), 1);
    const std::string program = tq::testsupport::binDir() + "/Marrowdeck";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--test-export"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t marrowdeck = -1;
    ASSERT_EQ(::posix_spawn(&marrowdeck, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The export's first helper run.
    pid_t helper = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (helper < 0 && std::chrono::steady_clock::now() < deadline) {
        // The converter (a shell script that became `sleep`), not any other child of the program.
        for (const auto& [pid, state] : childrenOf(marrowdeck)) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            std::getline(comm, name);
            if (state != 'Z' && name == "sleep") helper = pid;
        }
        if (helper < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_GT(helper, 0) << "no helper was started";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(alive(helper));
    ASSERT_EQ(::kill(marrowdeck, SIGKILL), 0);
    int status = 0;
    ::waitpid(marrowdeck, &status, 0);

    // The helper goes with it, instead of finishing into the dead program's folder.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (alive(helper) && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(alive(helper));

    // What the killed program left, beside a folder of this running one.
    EXPECT_FALSE(scratchFolders(temporary).empty());
    tq::ScratchFolder ours;
    const std::string ownName = std::filesystem::path(ours.path()).filename();
    EXPECT_GE(tq::sweepAbandonedScratchFolders(), 1);
    EXPECT_EQ(scratchFolders(temporary), std::vector<std::string>{ownName});
}

} // namespace
