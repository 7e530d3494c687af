// Atomic file writing on real files in a private folder.
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = tq::testsupport::makeScratchFolder("atomic-");
        oldMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldMask_);
        fs::remove_all(folder_);
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    static std::string read(const std::string& file) { return tq::testsupport::readFile(file); }
    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }
    // The folder's entries: no temporary file may be left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder_;
    mode_t oldMask_ = 0;
};

TEST_F(AtomicFileTest, WritesNewAndReplacedFilesWhole) {
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    tq::writeFileAtomically(path("take.wav"), bytes);
    EXPECT_EQ(read(path("take.wav")), bytes);

    tq::writeFileAtomically(path("take.wav"), "");
    EXPECT_EQ(read(path("take.wav")), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"take.wav"});
}

// A reader that opened the old file keeps reading the old bytes: the new file arrives by rename,
// never by rewriting the old one in place.
TEST_F(AtomicFileTest, ReplacementNeverTouchesTheOldFile) {
    tq::writeFileAtomically(path("project.brdlwk"), "old contents");
    int reader = ::open(path("project.brdlwk").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    tq::writeFileAtomically(path("project.brdlwk"), "new");
    char buffer[64] = {};
    ssize_t n = ::pread(reader, buffer, sizeof buffer, 0);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, size_t(std::max<ssize_t>(n, 0))), "old contents");
    EXPECT_EQ(read(path("project.brdlwk")), "new");
}

TEST_F(AtomicFileTest, FinalFileHasTheUsersPermissionsNotTheTemporaryFilesOnes) {
    struct Case {
        const char* name;
        mode_t umask;
        mode_t existing; // 0: no file there before
        mode_t expected;
    };
    for (const Case& c : {Case{"new-umask-022", 022, 0, 0644}, Case{"new-umask-077", 077, 0, 0600},
                          Case{"replaces-0640", 022, 0640, 0640}, Case{"replaces-0600", 022, 0600, 0600}}) {
        SCOPED_TRACE(c.name);
        ::umask(c.umask);
        std::string target = path(c.name);
        if (c.existing) {
            std::ofstream(target) << "before";
            ::chmod(target.c_str(), c.existing);
        }
        tq::writeFileAtomically(target, "after");
        EXPECT_EQ(modeOf(target), c.expected);

        std::string fresh = path(std::string(c.name) + "-noreplace");
        std::string temporary = tq::siblingTemporaryPath(fresh);
        EXPECT_EQ(modeOf(temporary), 0600u); // private while it is being written
        ASSERT_TRUE(tq::renameNoReplace(temporary, fresh));
        EXPECT_EQ(modeOf(fresh), 0666u & ~c.umask);
    }
}

TEST_F(AtomicFileTest, FailuresNameThePathAndLeaveNothing) {
    std::string missing = path("no-such-folder/out.wav");
    for (auto write : {+[](const std::string& to) { tq::writeFileAtomically(to, "x"); },
                       +[](const std::string& to) { tq::siblingTemporaryPath(to); }}) {
        try {
            write(missing);
            ADD_FAILURE() << "expected an error";
        } catch (const tq::PluginError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Could not write " + missing + ": No such file or directory");
        }
    }
    std::string temporary = tq::siblingTemporaryPath(path("out.wav"));
    EXPECT_THROW(tq::commitFile(temporary, missing), tq::PluginError);
    EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicFileTest, RenameNoReplaceTakesOnlyAFreeName) {
    std::string temporary = tq::siblingTemporaryPath(path("mix.wav"));
    std::ofstream(temporary) << "first";
    EXPECT_TRUE(tq::renameNoReplace(temporary, path("mix.wav")));
    EXPECT_FALSE(fs::exists(temporary));

    std::string second = tq::siblingTemporaryPath(path("mix.wav"));
    std::ofstream(second) << "second";
    EXPECT_FALSE(tq::renameNoReplace(second, path("mix.wav")));
    EXPECT_EQ(read(path("mix.wav")), "first");
    EXPECT_EQ(read(second), "second"); // left for the caller to try the next name
}

TEST_F(AtomicFileTest, RacingWritersGetOneFreeNameEach) {
    constexpr int kWriters = 8;
    std::vector<std::string> results(kWriters);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            std::string temporary = tq::siblingTemporaryPath(path("export.wav"));
            std::ofstream(temporary) << "writer " << w;
            for (int n = 1;; ++n) {
                std::string name = path("export " + std::to_string(n) + ".wav");
                if (tq::renameNoReplace(temporary, name)) {
                    results[size_t(w)] = name;
                    return;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), size_t(kWriters));
    for (int w = 0; w < kWriters; ++w)
        EXPECT_EQ(read(results[size_t(w)]), "writer " + std::to_string(w));
    EXPECT_EQ(entries().size(), size_t(kWriters));
}

// What a write killed halfway left (mkstemp's naming, older than this program) goes with the next
// write of the same file; nothing else does: not a temporary file younger than the program (a write
// going on), not other names, not what is no regular file, not another file's temporaries.
TEST_F(AtomicFileTest, AWriteRemovesTheStaleTemporariesOfEarlierRunsBesideItsFile) {
    const auto make = [&](const std::string& name, bool old) {
        std::ofstream(path(name)) << "partial";
        if (!old) return;
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    make(".session.brdlwk.tmp-Ab3xZ9", true);
    make(".session.brdlwk.tmp-Fresh1", false);
    make(".session.brdlwk.tmp-Ab3xZ90", true);
    make(".session.brdlwk.tmp-Ab.xZ9", true);
    make(".session.brdlwk.tmp-Ab3x", true);
    make("session.brdlwk.tmp-Ab3xZ9", true);
    make(".other.brdlwk.tmp-Ab3xZ9", true);
    ASSERT_EQ(::mkdir(path(".session.brdlwk.tmp-Folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("elsewhere", path(".session.brdlwk.tmp-Linked").c_str()), 0);

    tq::writeFileAtomically(path("session.brdlwk"), "saved");
    EXPECT_EQ(entries(), (std::vector<std::string>{".other.brdlwk.tmp-Ab3xZ9", ".session.brdlwk.tmp-Ab.xZ9",
                                                   ".session.brdlwk.tmp-Ab3x", ".session.brdlwk.tmp-Ab3xZ90",
                                                   ".session.brdlwk.tmp-Folder", ".session.brdlwk.tmp-Fresh1",
                                                   ".session.brdlwk.tmp-Linked", "session.brdlwk",
                                                   "session.brdlwk.tmp-Ab3xZ9"}));
    EXPECT_EQ(read(path("session.brdlwk")), "saved");

    // The same on opening a file: the other file's stale temporary goes.
    tq::removeStaleTemporaries(path("other.brdlwk"));
    EXPECT_FALSE(fs::exists(path(".other.brdlwk.tmp-Ab3xZ9")));
    EXPECT_TRUE(fs::exists(path(".session.brdlwk.tmp-Fresh1")));
    // A missing folder is no failure.
    tq::removeStaleTemporaries(path("gone/session.brdlwk"));
}

} // namespace

namespace {

// A name that fits the file system's limit is written, whatever its length: the temporary name
// beside it is shortened to fit too (at a character's boundary), and a stale one of an earlier
// run of that shortened form is still recognised.
TEST_F(AtomicFileTest, NamesUpToTheLimitAreWrittenAndQuotesStay) {
    std::string euros;
    for (int i = 0; i < 85; ++i)
        euros += "\xE2\x82\xAC";
    for (const std::string& name : {std::string("say \"hi\".wav"), std::string(244, 'n'), std::string(250, 'n'),
                                    std::string(255, 'n'), euros}) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        const std::string target = path(name);
        const std::string temporary = tq::siblingTemporaryPath(target);
        EXPECT_LE(fs::path(temporary).filename().string().size(), size_t(NAME_MAX));
        fs::remove(temporary);
        tq::writeFileAtomically(target, "whole");
        std::ifstream in(target);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "whole");
        fs::remove(target);
    }
    EXPECT_TRUE(fs::is_empty(folder_));
    // One byte over the limit is the system's refusal, with its words.
    try {
        tq::writeFileAtomically(path(std::string(256, 'n')), "x");
        ADD_FAILURE() << "wrote a name beyond the limit";
    } catch (const tq::PluginError& error) {
        EXPECT_NE(std::string(error.what()).find("File name too long"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_empty(folder_));
}

} // namespace
