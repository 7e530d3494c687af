// The memory the budgets are taken from follows the process's own limits: under an address-space
// limit (a child process with setrlimit) a file the machine could hold is refused with the budget
// message before any sample is read, and nothing runs out of memory.
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/SparseWav.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace tq;

namespace {

using testsupport::mappedBytes;

// How the child's import ended.
enum Ending { refusedWithBudget = 10, read = 11, otherError = 12, ranOut = 13, limitNotSeen = 14 };

// Runs `attempt` in a child process whose address space leaves `room` beside what is mapped now, and
// returns how it ended (-1 for a signal). `limitSeen` tells whether the child sees the limit.
int endingUnderLimit(uint64_t room, const std::function<bool()>& limitSeen, const std::function<Ending()>& attempt) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit limit{rlim_t(mappedBytes() + room), rlim_t(mappedBytes() + room)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(otherError);
        if (!limitSeen()) ::_exit(limitNotSeen);
        try {
            ::_exit(attempt());
        } catch (const std::bad_alloc&) {
            ::_exit(ranOut);
        } catch (const PluginError& error) {
            ::_exit(std::strcmp(error.what(), kImportBudgetMessage) == 0 ? refusedWithBudget : otherError);
        } catch (...) {
            ::_exit(otherError);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(MemoryLimit, AnAddressSpaceLimitLowersTheImportBudget) {
    if (TQ_ADDRESS_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    tqtest::Scratch scratch;
    const std::string file = (scratch / "long.wav").string();
    // 700 MB as float samples: the import budget of any machine of 1.4 GB or more.
    constexpr uint32_t frames = 87'500'000;
    ASSERT_TRUE(testsupport::writeSparseWav(file, frames));
    constexpr uint64_t room = uint64_t(400) << 20;

    EXPECT_EQ(endingUnderLimit(
                  room, [&] { return memoryLimitBytes() <= room; },
                  [&] {
                      importAudioFile(file);
                      return read;
                  }),
              refusedWithBudget);

    // Without the limit the budget is the machine's (or its control group's), never less.
    EXPECT_LE(memoryLimitBytes(), physicalMemoryBytes());
    EXPECT_GT(memoryLimitBytes(), room);
}

// Reading a written file back to check it keeps no samples: under the same limit, a file far over
// the import budget is read through to its last frame, and the room left follows the limit.
TEST(MemoryLimit, AReadBackThatKeepsNoSamplesNeedsNoImportBudget) {
    if (TQ_ADDRESS_SANITIZED)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    tqtest::Scratch scratch;
    const std::string file = (scratch / "long.wav").string();
    constexpr uint32_t frames = 87'500'000;
    ASSERT_TRUE(testsupport::writeSparseWav(file, frames));
    constexpr uint64_t room = uint64_t(400) << 20;

    EXPECT_EQ(endingUnderLimit(
                  room, [&] { return memoryRoomBytes() <= room && memoryLimitBytes() <= room; },
                  [&] {
                      const AudioFileShape shape = scanAudioFile(file);
                      return shape.frames == frames && shape.channels == 2 && shape.rate == 48000 ? read
                                                                                                  : otherError;
                  }),
              read);
}

// A container's limit: the lowest memory limit of the process's own control group and of those
// above it, v2 or v1, "max" and absent files setting none.
TEST(MemoryLimit, TheControlGroupLimitIsTheLowestOfTheGroupAndThoseAboveIt) {
    tqtest::Scratch scratch;
    const std::string root = (scratch / "cgroup").string();
    const auto put = [&](const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root + file).parent_path());
        std::FILE* out = std::fopen((root + file).c_str(), "w");
        ASSERT_TRUE(out);
        std::fputs(text.c_str(), out);
        std::fclose(out);
    };
    put("/memory.max", "max\n");
    put("/user.slice/memory.max", "2147483648\n");
    put("/user.slice/app.scope/memory.max", "max\n");
    put("/boxed/memory.max", "max\n");
    put("/boxed/inner/memory.max", "1073741824\n");
    put("/memory/memory.limit_in_bytes", "9223372036854771712\n");
    put("/memory/jobs/one/memory.limit_in_bytes", "805306368\n");
    struct Case {
        std::string groups;
        std::optional<uint64_t> limit;
    };
    for (const Case& c : std::vector<Case>{
             {"0::/user.slice/app.scope\n", 2147483648},
             {"0::/boxed/inner\n", 1073741824},
             {"0::/\n", std::nullopt},
             {"0::/unknown/group\n", std::nullopt},
             {"4:memory:/jobs/one\n3:cpu,cpuacct:/\n0::/\n", 805306368},
             {"4:cpuacct,memory:/jobs/one\n", 805306368},
             {"4:memory:/\n", 9223372036854771712ull},
             {"2:cpu:/jobs/one\n1:name=systemd:/\n", std::nullopt},
             {"4:memory:/jobs/one\n0::/boxed/inner\n", 805306368},
             {"no colons here\n", std::nullopt},
         }) {
        put("/self", c.groups);
        EXPECT_EQ(controlGroupMemoryLimit(root + "/self", root), c.limit) << c.groups;
    }
    EXPECT_EQ(controlGroupMemoryLimit(root + "/missing", root), std::nullopt);

    // The room left: each group's limit less what it uses, the least of them.
    put("/user.slice/memory.current", "1610612736\n");
    put("/boxed/memory.current", "4000000000\n");
    put("/boxed/inner/memory.current", "1073741825\n");
    put("/memory/jobs/one/memory.usage_in_bytes", "536870912\n");
    for (const Case& c : std::vector<Case>{
             {"0::/user.slice/app.scope\n", 536870912},
             {"0::/boxed/inner\n", 0},
             {"0::/\n", std::nullopt},
             {"4:memory:/jobs/one\n0::/\n", 268435456},
         }) {
        put("/self", c.groups);
        EXPECT_EQ(controlGroupMemoryRoom(root + "/self", root), c.limit) << c.groups;
    }
    EXPECT_LE(memoryRoomBytes(), memoryLimitBytes());
}

} // namespace
