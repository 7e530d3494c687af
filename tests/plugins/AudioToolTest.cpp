// The helper-process runner against real child processes: small /bin/sh scripts written per test.
#include "main/plugins/AudioTool.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kTimedOut = "The audio tool timed out. No output was committed.";
const std::string kMissing = "A bundled audio component is missing. Reinstall Lorvane Brindlewick.";

using tq::testsupport::readFile;

// Each test gets its own temporary directory for the runner and a separate folder for its scripts,
// so that anything the runner leaves behind shows up as an entry of the former.
class AudioToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        tmp_ = tq::testsupport::makeScratchFolder("runner-tmp-");
        work_ = tq::testsupport::makeScratchFolder("runner-work-");
        ::setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_)
            ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(tmp_);
        fs::remove_all(work_);
    }

    std::string script(const std::string& name, const std::string& body) {
        std::string path = work_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The message runAudioTool throws, or "" when it returns normally.
    static std::string outcome(const std::string& tool, const std::vector<std::string>& arguments = {},
                               double timeout = 10) {
        try {
            tq::runAudioTool(tool, arguments, timeout);
            return "";
        } catch (const tq::PluginError& error) {
            return error.what();
        }
    }

    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp_))
            names.push_back(entry.path().filename());
        return names;
    }

    std::optional<std::string> oldTmp_;
    std::string tmp_;
    std::string work_;
};

std::string digitLines(int count) {
    std::string text;
    char line[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%09d\n", i);
        text += line;
    }
    return text;
}

TEST_F(AudioToolTest, ExitStatusAndLogBecomeTheOutcome) {
    const std::string fiveThousand = digitLines(500);
    std::string eAcute;
    for (int i = 0; i < 899; ++i)
        eAcute += "\xC3\xA9";
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"long-output-status-0",
         "i=0; while [ $i -lt 500 ]; do echo diagnostic line $i; i=$((i+1)); done; exit 0", ""},
        {"stdout-then-stderr-status-2", "echo out; echo err >&2; exit 2", "out\nerr\n"},
        {"silent-status-3", "exit 3", "The plug-in or encoder stopped unexpectedly (3)."},
        {"5000-bytes-status-1", "i=0; while [ $i -lt 500 ]; do printf '%09d\\n' $i; i=$((i+1)); done; exit 1",
         fiveThousand.substr(5000 - 1800)},
        // 2500 two-byte characters and one 'a': the cut falls inside a character.
        {"utf8-cut-status-1",
         "i=0; while [ $i -lt 2500 ]; do printf '\\303\\251'; i=$((i+1)); done; printf a; exit 1",
         "\xEF\xBF\xBD" + eAcute + "a"},
        {"silent-segv", "kill -SEGV $$", "The plug-in or encoder stopped unexpectedly (11)."},
        {"output-then-sigkill", "echo crashed; kill -KILL $$; exit 0", "crashed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(script(c.name, c.body)), c.expected);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(AudioToolTest, ArgumentsArriveUnchangedWithoutAShell) {
    std::string tool =
        script("args", "out=$1; shift; for a in \"$@\"; do printf '%s|' \"$a\"; done > \"$out\"");
    std::string out = work_ + "/args out.txt";
    std::vector<std::string> arguments = {out, "a b", "", "ünïcødé ♫", "$(touch pwned)", "*", "-n", "x;y|z"};
    EXPECT_EQ(outcome(tool, arguments), "");
    EXPECT_EQ(readFile(out), "a b||ünïcødé ♫|$(touch pwned)|*|-n|x;y|z|");
    EXPECT_FALSE(fs::exists("pwned"));
}

// Our own standard input is an open pipe that never ends: a child reading it would hang.
TEST_F(AudioToolTest, StandardInputIsTheNullDevice) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    int savedInput = ::dup(0);
    ::dup2(pipeEnds[0], 0);
    std::string out = work_ + "/stdin.txt";
    std::string result =
        outcome(script("stdin", "readlink /proc/$$/fd/0 > \"$1\"; cat >> \"$1\""), {out}, 30);
    ::dup2(savedInput, 0);
    for (int fd : {savedInput, pipeEnds[0], pipeEnds[1]})
        ::close(fd);
    EXPECT_EQ(result, "");
    EXPECT_EQ(readFile(out), "/dev/null\n");
}

// The script records its pid; after the call that process must be gone (ended and reaped).
TEST_F(AudioToolTest, TimeOutEndsTheChildAndFailsEvenWhenItExitsCleanly) {
    struct Case {
        const char* name;
        const char* trap;
        double minimumSeconds; // the time-out, plus the grace period when SIGTERM is ignored
    };
    // A time-out long enough for a shell to start and record its pid on a busy machine.
    constexpr double timeout = 1.0;
    for (const Case& c : {Case{"obeys-term-with-status-0", "trap 'exit 0' TERM", timeout},
                          Case{"ignores-term", "trap '' TERM", timeout + 0.15}}) {
        SCOPED_TRACE(c.name);
        std::string pidFile = work_ + "/" + c.name + ".pid";
        std::string tool =
            script(c.name, std::string(c.trap) + "\necho $$ > \"$1\"\nwhile :; do sleep 0.05; done");
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(outcome(tool, {pidFile}, timeout), kTimedOut);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed.count(), c.minimumSeconds);
        pid_t pid = std::atoi(readFile(pidFile).c_str());
        ASSERT_GT(pid, 0);
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(AudioToolTest, LaunchFailuresAreTheSystemsAndLeaveNothing) {
    std::string notExecutable = work_ + "/plain.txt";
    std::ofstream(notExecutable) << "#!/bin/sh\nexit 0\n";
    for (const std::string& tool : {work_ + "/absent", notExecutable, work_}) {
        SCOPED_TRACE(tool);
        try {
            tq::runAudioTool(tool, {}, 5);
            ADD_FAILURE() << "expected a launch failure";
        } catch (const tq::PluginError& error) {
            ADD_FAILURE() << "launch failure reported as the tool's own: " << error.what();
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()), "");
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(AudioToolTest, ConcurrentRunsKeepTheirOwnLogs) {
    std::string tool = script("echo-fail", "echo \"run $1\"; sleep 0.05; exit 1");
    std::vector<std::string> messages(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < messages.size(); ++i)
        threads.emplace_back([&, i] { messages[i] = outcome(tool, {std::to_string(i)}); });
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], "run " + std::to_string(i) + "\n");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AudioToolTest, ScratchDirectoryIsFreshPrivateAndNamedByUUID) {
    std::string nested = tmp_ + "/not/yet";
    ::setenv("TMPDIR", (nested + "/").c_str(), 1);
    std::string a = tq::scratchDirectory();
    std::string b = tq::scratchDirectory();
    EXPECT_NE(a, b);
    for (const auto& path : {a, b}) {
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(nested));
        EXPECT_TRUE(std::regex_match(
            fs::path(path).filename().string(),
            std::regex("Tonquill-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        // Nothing but the lock that marks the folder as this running program's.
        EXPECT_EQ(std::distance(fs::directory_iterator(path), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_regular_file(fs::path(path) / "owner.lock"));
    }

    std::string blocker = work_ + "/a-file";
    std::ofstream(blocker) << "x";
    ::setenv("TMPDIR", blocker.c_str(), 1);
    EXPECT_THROW(tq::scratchDirectory(), std::system_error);
}

TEST_F(AudioToolTest, ScratchFolderRemovesItsFolderOnEveryPathOut) {
    std::string kept;
    std::string thrownPast;
    {
        tq::ScratchFolder folder;
        fs::create_directories(folder.file("deep/er"));
        std::ofstream(folder.file("deep/er/data.wav")) << "data";
        tq::ScratchFolder moved(std::move(folder));
        EXPECT_TRUE(folder.path().empty());
        kept = tq::ScratchFolder().release();
        try {
            tq::ScratchFolder doomed;
            thrownPast = doomed.path();
            throw std::runtime_error("caller failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(fs::exists(thrownPast));
        EXPECT_TRUE(fs::exists(moved.file("deep/er/data.wav")));
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{fs::path(kept).filename()});
}

TEST_F(AudioToolTest, BundledToolFindsOnlyExecutableFilesInTheToolFolder) {
    std::string tools = work_ + "/bin";
    fs::create_directories(tools + "/TonquillMP3");
    std::ofstream(tools + "/TonquillOgg") << "#!/bin/sh\n";
    fs::permissions(tools + "/TonquillOgg", fs::perms::owner_all);
    std::ofstream(tools + "/TonquillVSTHost") << "not executable";
    std::ofstream(work_ + "/Outside") << "#!/bin/sh\n";
    fs::permissions(work_ + "/Outside", fs::perms::owner_all);
    ::setenv("TQ_TOOL_DIR", tools.c_str(), 1);

    EXPECT_EQ(tq::bundledTool("TonquillOgg"), tools + "/TonquillOgg");
    for (const char* name : {"TonquillVSTHost", "TonquillMP3", "TonquillAbsent", "../Outside", "", ".."}) {
        SCOPED_TRACE(name);
        try {
            tq::bundledTool(name);
            ADD_FAILURE() << "found " << name;
        } catch (const tq::PluginError& error) {
            EXPECT_EQ(std::string(error.what()), kMissing);
        }
    }

    // Without the override the helpers are looked for beside the running program.
    ::unsetenv("TQ_TOOL_DIR");
    fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(tq::bundledTool(self.filename()), self.string());
}

} // namespace

namespace {

TEST_F(AudioToolTest, TheSweepRemovesOnlyFoldersNoRunningCopyHolds) {
    const auto folderNamed = [this](const std::string& name, bool withLock) {
        fs::create_directories(tmp_ + "/" + name + "/deep");
        std::ofstream(tmp_ + "/" + name + "/deep/input.wav") << "left behind";
        if (withLock) std::ofstream(tmp_ + "/" + name + "/owner.lock");
        return name;
    };
    tq::ScratchFolder mine;
    const std::string own = fs::path(mine.path()).filename();
    // A copy that was killed: its lock is there, and nobody holds it.
    folderNamed("Tonquill-00000000-0000-4000-8000-000000000001", true);
    // A folder of a build that made no locks.
    folderNamed("Tonquill-00000000-0000-4000-8000-000000000002", false);
    // A folder another copy is just making (hidden until its lock is held): kept.
    const std::string making = folderNamed(".Tonquill-00000000-0000-4000-8000-000000000003", true);
    // Not the program's: kept whatever they hold.
    const std::string other = folderNamed("Tonquill-not-a-uuid", true);
    // A running copy (another process) holding its folder's lock.
    const std::string held = folderNamed("Tonquill-00000000-0000-4000-8000-000000000004", true);
    const std::string lock = tmp_ + "/" + held + "/owner.lock";
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The lock stays with the open file, which the shell hands on to what it becomes.
        ::execl("/bin/sh", "sh", "-c", "exec 9<\"$0\"; flock 9; exec sleep 60", lock.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Until the other process holds it.
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (taken) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_EQ(tq::sweepAbandonedScratchFolders(), 2);
    auto left = leftovers();
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{making, held, own, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);

    // Once that copy has ended, its folder goes too; this process's stays while it is in use.
    ::kill(holder, SIGKILL);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(tq::sweepAbandonedScratchFolders(), 1);
    EXPECT_TRUE(fs::exists(mine.path()));
    EXPECT_FALSE(fs::exists(tmp_ + "/" + held));
}

} // namespace

namespace {

TEST_F(AudioToolTest, AStartedHelperWritesItsLogAndAMissingOneIsTheSystemsError) {
    const std::string tool = script("talks", "read line; echo \"out ${line:-none} $1\"; echo err >&2; exit 4");
    const std::string log = work_ + "/helper.log";
    const int pid = tq::startHelperProcess(tool, {"with space"}, log);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
    // Standard input is /dev/null; both outputs go to the log.
    EXPECT_EQ(readFile(log), "out none with space\nerr\n");

    try {
        tq::startHelperProcess(work_ + "/no-such-helper", {}, log);
        ADD_FAILURE() << "started a missing program";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

} // namespace
