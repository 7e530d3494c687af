// The trial of LV2 bundles in the helper program: real bundles and crafted ones with the real
// helper (verdicts bundle by bundle, the plug-ins of those that loaded), a helper that crashes on
// one bundle (only that one refused, a new helper for the rest), one that never answers (killed at
// the deadline, every bundle left "did not answer", no child left behind), and the descriptors a
// helper gets.
#include "platform/lv2/LV2Trial.hpp"

#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

using Verdicts = std::vector<std::pair<std::size_t, tq::LV2TrialVerdict>>;

Verdicts trial(const std::string& helper, const std::vector<std::string>& folders, double seconds) {
    Verdicts verdicts;
    tq::lv2Trial(helper, folders, seconds,
                 [&](std::size_t i, tq::LV2TrialVerdict verdict) { verdicts.emplace_back(i, std::move(verdict)); });
    return verdicts;
}

std::string script(const tq::testsupport::ScratchFolder& scratch, const std::string& body) {
    const std::string path = scratch.file("helper");
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// No child of this process is left, running or unreaped.
void expectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(LV2Trial, TheHelperLoadsSoundBundlesAndRefusesDamagedOnesWithTheirReason) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const fs::path crafted = fs::path(scratch.path()) / "crafted.lv2";
    fs::create_directories(crafted);
    std::ofstream(crafted / "manifest.ttl") << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                               "@prefix here: <./> .\n"
                                               "<urn:x> rdfs:seeAlso here:data.ttl .\n";
    ASSERT_EQ(mkfifo((crafted / "data.ttl").c_str(), 0600), 0);
    const std::string helper = tq::lv2TrialHelper();
    ASSERT_FALSE(helper.empty());
    const Verdicts verdicts =
        trial(helper, {"/usr/lib/lv2/mda.lv2", crafted.string(), "/usr/lib/lv2/fil4.lv2"}, 60);
    ASSERT_EQ(verdicts.size(), 3u);
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        EXPECT_EQ(verdicts[i].first, i);
        EXPECT_TRUE(verdicts[i].second.answered);
    }
    EXPECT_EQ(verdicts[0].second.problem, std::nullopt);
    EXPECT_TRUE(std::any_of(verdicts[0].second.plugins.begin(), verdicts[0].second.plugins.end(),
                            [](const tq::LV2TrialPlugin& plugin) {
                                return plugin.uri == "http://drobilla.net/plugins/mda/Ambience" &&
                                       plugin.name == "MDA Ambience" && plugin.audioInputs == 2 &&
                                       plugin.audioOutputs == 2;
                            }));
    EXPECT_EQ(verdicts[0].second.files.front(), "/usr/lib/lv2/mda.lv2/manifest.ttl");
    EXPECT_EQ(verdicts[1].second.problem, "data.ttl is not a regular file.");
    EXPECT_TRUE(verdicts[1].second.plugins.empty());
    EXPECT_EQ(verdicts[2].second.problem, std::nullopt);
    EXPECT_FALSE(verdicts[2].second.plugins.empty());
    expectNoChildLeft();
}

// A helper that dies of a signal on one bundle: that bundle is refused with the signal, and a new
// helper, given the bundles after it, answers for them.
TEST(LV2Trial, AHelperThatCrashesRefusesOnlyTheBundleUnderWay) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const std::string helper = script(scratch, "shift\n"
                                               "i=0\n"
                                               "for folder in \"$@\"; do\n"
                                               "  case \"$folder\" in *crash*) kill -SEGV $$ ;; esac\n"
                                               "  printf 'B\\t%d\\t\\t%s/manifest.ttl\\n' $i \"$folder\"\n"
                                               "  i=$((i + 1))\n"
                                               "done\n");
    const Verdicts verdicts = trial(helper, {"/a.lv2", "/crash.lv2", "/b.lv2", "/c.lv2"}, 60);
    ASSERT_EQ(verdicts.size(), 4u);
    for (std::size_t i = 0; i < verdicts.size(); ++i)
        EXPECT_EQ(verdicts[i].first, i);
    EXPECT_EQ(verdicts[0].second.problem, std::nullopt);
    EXPECT_EQ(verdicts[1].second.problem,
              "reading its description ended a trial load with signal 11 (Segmentation fault).");
    EXPECT_TRUE(verdicts[1].second.answered);
    EXPECT_EQ(verdicts[2].second.problem, std::nullopt);
    EXPECT_EQ(verdicts[2].second.files, std::vector<std::string>{"/b.lv2/manifest.ttl"});
    EXPECT_EQ(verdicts[3].second.problem, std::nullopt);
    expectNoChildLeft();
}

// The helper has standard input, output and error, and nothing else of this process: not even a
// descriptor left open across exec.
TEST(LV2Trial, TheHelperGetsNoOtherDescriptorOfThisProcess) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0);
    const std::string report = scratch.file("report");
    const std::string helper = script(scratch, "shift\n"
                                               "[ -e /proc/$$/fd/" + std::to_string(inherited[0]) + " ] && echo leaked >> '" +
                                                   report + "'\n"
                                               "[ -e /dev/stdin ] && [ -e /proc/$$/fd/0 ] && echo input >> '" + report + "'\n"
                                               "printf 'B\\t0\\t\\t\\n'\n");
    const Verdicts verdicts = trial(helper, {"/a.lv2"}, 60);
    ::close(inherited[0]);
    ::close(inherited[1]);
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].second.problem, std::nullopt);
    std::ifstream file(report);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "input\n");
    expectNoChildLeft();
}

// One deadline for the whole trial: a helper that answers for one bundle and then hangs is killed
// when it passes, and the bundles not through are left unanswered.
TEST(LV2Trial, AHelperThatHangsIsKilledAtTheDeadline) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const std::string pidFile = scratch.file("pid");
    const std::string helper =
        script(scratch, "echo $$ > '" + pidFile + "'\nprintf 'B\\t0\\t\\t\\n'\nexec sleep 1000\n");
    const auto start = std::chrono::steady_clock::now();
    auto running = std::async(std::launch::async, [&] { return trial(helper, {"/a.lv2", "/b.lv2", "/c.lv2"}, 1); });
    if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the trial did not end at its deadline";
        std::ifstream file(pidFile);
        pid_t pid = 0;
        if (file >> pid && pid > 0) ::kill(pid, SIGKILL);
    }
    const Verdicts verdicts = running.get();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_TRUE(verdicts[0].second.answered);
    EXPECT_EQ(verdicts[0].second.problem, std::nullopt);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(verdicts[i].first, i);
        EXPECT_FALSE(verdicts[i].second.answered);
        EXPECT_EQ(verdicts[i].second.problem, "it did not answer a trial load within 1 second.");
    }
    expectNoChildLeft();
}

} // namespace
