// The trial of LV2 bundles in the helper program: real bundles, crafted ones and the tests'
// hostile plug-ins with the real helper (verdicts bundle by bundle and plug-in by plug-in, a FIFO
// never opened, a helper killed from outside leaving no verdict, the helper's ties to its parent),
// and scripted helpers for what the real one never does (crashing on a bundle's description,
// hanging on one, answering out of turn, reporting too many ports).
#include "platform/lv2/LV2Trial.hpp"

#include "tests/platform/lv2/HostileBundles.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Verdicts = std::vector<std::pair<std::size_t, tq::LV2TrialVerdict>>;

Verdicts trial(const std::string& helper, const std::vector<std::string>& folders, double stepSeconds,
               double totalSeconds = 60) {
    Verdicts verdicts;
    tq::lv2Trial(
        helper, folders, tq::LV2TrialLimits{stepSeconds, totalSeconds, stepSeconds},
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
    const std::string helper =
        script(scratch, "shift\n"
                        "[ -e /proc/$$/fd/" +
                            std::to_string(inherited[0]) + " ] && echo leaked >> '" + report +
                            "'\n"
                            "[ -e /dev/stdin ] && [ -e /proc/$$/fd/0 ] && echo input >> '" +
                            report +
                            "'\n"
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

// A helper that hangs on one bundle is killed at the step's deadline: that bundle is refused as
// not answering (a verdict of its own, remembered), and a fresh helper answers for those behind
// it. Past the whole trial's ceiling the bundles not through are left unanswered.
TEST(LV2Trial, AHangingBundleIsRefusedAtItsDeadlineAndTheCeilingLeavesTheRestUnanswered) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const std::string helper = script(scratch, "shift\n"
                                               "i=0\n"
                                               "for folder in \"$@\"; do\n"
                                               "  case \"$folder\" in *hang*) exec sleep 1000 ;; esac\n"
                                               "  printf 'B\\t%d\\t\\t\\n' $i\n"
                                               "  i=$((i + 1))\n"
                                               "done\n");
    const auto start = std::chrono::steady_clock::now();
    Verdicts verdicts = trial(helper, {"/a.lv2", "/hang.lv2", "/b.lv2", "/c.lv2"}, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ASSERT_EQ(verdicts.size(), 4u);
    EXPECT_EQ(verdicts[1].second.problem, "it did not answer within 1 second.");
    EXPECT_TRUE(verdicts[1].second.answered);
    for (std::size_t i : {0u, 2u, 3u}) {
        EXPECT_EQ(verdicts[i].first, i);
        EXPECT_TRUE(verdicts[i].second.answered);
        EXPECT_EQ(verdicts[i].second.problem, std::nullopt) << i;
    }
    expectNoChildLeft();

    verdicts = trial(helper, {"/hang-1.lv2", "/hang-2.lv2", "/hang-3.lv2"}, 1, 1.5);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_TRUE(verdicts[0].second.answered);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(verdicts[i].second.answered);
        EXPECT_EQ(verdicts[i].second.problem,
                  "it was not tried within the trial's 1 second; it is tried at the next look.");
    }
    expectNoChildLeft();
}

// Records for another bundle than the one under way are no verdict: the helper is ended and the
// bundle left unanswered, not taken as loaded.
TEST(LV2Trial, RecordsOutOfTurnLeaveTheBundleUnanswered) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const std::string helper = script(scratch, "printf 'B\\t1\\t\\t\\n'\nexec sleep 1000\n");
    const Verdicts verdicts = trial(helper, {"/a.lv2", "/b.lv2"}, 10);
    ASSERT_EQ(verdicts.size(), 2u);
    for (const auto& [index, verdict] : verdicts) {
        EXPECT_FALSE(verdict.answered) << index;
        EXPECT_EQ(verdict.problem,
                  "its trial load answered out of turn; it is tried again at the next look.");
    }
    expectNoChildLeft();
}

// A plug-in with more audio ports than the program takes is left out of the verdict.
TEST(LV2Trial, APluginWithTooManyAudioPortsIsLeftOut) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    for (const auto& [inputs, outputs, kept] :
         std::vector<std::tuple<int, int, bool>>{{4096, 4096, true}, {4097, 2, false}, {2, 100000, false}}) {
        const std::string helper =
            script(scratch, "printf 'P\\t0\\turn:x\\tX\\t\\t\\t" + std::to_string(inputs) + "\\t" +
                                std::to_string(outputs) +
                                "\\t\\n'\n"
                                "printf 'B\\t0\\t\\t\\n'\n");
        const Verdicts verdicts = trial(helper, {"/a.lv2"}, 10);
        ASSERT_EQ(verdicts.size(), 1u);
        EXPECT_EQ(verdicts[0].second.plugins.size(), kept ? 1u : 0u) << inputs << " " << outputs;
    }
}

std::string refusalOf(const tq::LV2TrialVerdict& verdict, const std::string& kind) {
    for (const tq::LV2TrialRefusal& refusal : verdict.refused)
        if (refusal.uri == "urn:brindlewick:test:hostile:" + kind) return refusal.reason;
    return {};
}

bool passes(const tq::LV2TrialVerdict& verdict, const std::string& kind) {
    return std::any_of(verdict.plugins.begin(), verdict.plugins.end(), [&](const tq::LV2TrialPlugin& plugin) {
        return plugin.uri == "urn:brindlewick:test:hostile:" + kind;
    });
}

// The real helper starts and runs every plug-in: each that crashes, eats memory or returns
// invalid audio is refused with its reason, without costing the bundles after it; a slow but
// working one passes.
TEST(LV2Trial, PluginsThatMisbehaveAreRefusedWithTheirReason) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"crash-instantiate", "crashed when started."},
        {"crash-run", "crashed when started."},
        {"huge-allocation", "needs more than 4 GB."},
        {"nan-output", "returned invalid audio."},
        {"good", ""},
        {"slow-run", ""},
        {"hang-run-outside-trial", ""},
    };
    std::vector<std::string> folders;
    for (const auto& [kind, reason] : cases)
        folders.push_back(tq::testing::hostileBundle(kind));
    const Verdicts verdicts = trial(tq::lv2TrialHelper(), folders, 10);
    ASSERT_EQ(verdicts.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [kind, reason] = cases[i];
        const tq::LV2TrialVerdict& verdict = verdicts[i].second;
        EXPECT_TRUE(verdict.answered) << kind;
        EXPECT_EQ(verdict.problem, std::nullopt) << kind;
        EXPECT_EQ(refusalOf(verdict, kind), reason) << kind;
        EXPECT_EQ(passes(verdict, kind), reason.empty()) << kind;
    }
    expectNoChildLeft();
}

// A plug-in that does not come back from instantiate() is refused when the step's deadline
// passes; the bundles behind it are tried by a fresh helper and pass.
TEST(LV2Trial, AHangingPluginIsRefusedAndTheBundlesBehindItPass) {
    const auto start = std::chrono::steady_clock::now();
    const Verdicts verdicts = trial(tq::lv2TrialHelper(),
                                    {tq::testing::hostileBundle("slow-instantiate"),
                                     tq::testing::hostileBundle("good"), "/usr/lib/lv2/fil4.lv2"},
                                    1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_TRUE(verdicts[0].second.answered);
    EXPECT_EQ(refusalOf(verdicts[0].second, "slow-instantiate"), "did not answer within 1 second.");
    EXPECT_TRUE(passes(verdicts[1].second, "good"));
    EXPECT_EQ(verdicts[2].second.problem, std::nullopt);
    EXPECT_EQ(verdicts[2].second.plugins.size(), 2u);
    expectNoChildLeft();
}

// A crash that comes from what ran before in the same helper (here a thread of an earlier plug-in)
// is not held against the plug-in under way: tried again first in a fresh helper, it passes.
TEST(LV2Trial, ACrashLeftBehindByAnEarlierPluginIsNotTheNextOnesVerdict) {
    const Verdicts verdicts =
        trial(tq::lv2TrialHelper(),
              {tq::testing::hostileBundle("crash-later"), tq::testing::hostileBundle("slow-run"),
               tq::testing::hostileBundle("good")},
              10);
    ASSERT_EQ(verdicts.size(), 3u);
    for (const auto& [index, verdict] : verdicts) {
        EXPECT_TRUE(verdict.answered) << index;
        EXPECT_EQ(verdict.problem, std::nullopt) << index;
        EXPECT_TRUE(verdict.refused.empty()) << index << ": " << verdict.refused.front().reason;
    }
    EXPECT_TRUE(passes(verdicts[1].second, "slow-run"));
    EXPECT_TRUE(passes(verdicts[2].second, "good"));
    expectNoChildLeft();
}

// The helper never opens a FIFO that a bundle names, however the Turtle spells its name; the
// bundle is refused at once (not at the deadline) and those after it are tried.
TEST(LV2Trial, AFifoIsNeverOpenedWhateverItsSpelling) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    // The directives before the statement, and how the statement names the data file.
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"", "<data\\u002Ettl>"},
        {"", "<data\\U0000002Ettl>"},
        {"", "<sub/../data%2Ettl>"},
        {"@prefix here: <.\\u002F> .\n", "here:data.ttl"},
        {"@base <sub/> .\n", "<..\\u002Fdata.ttl>"},
    };
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        const fs::path bundle = fs::path(scratch.path()) / ("fifo-" + std::to_string(i) + ".lv2");
        fs::create_directories(bundle);
        fs::copy_file(tq::testing::hostileBundle("good") + "/hostile.so", bundle / "hostile.so");
        std::ofstream(bundle / "manifest.ttl")
            << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
            << spellings[i].first << "<urn:brindlewick:test:fifo-" << i
            << "> a lv2:Plugin ; lv2:binary <hostile.so> ;\n  rdfs:seeAlso " << spellings[i].second << " .\n";
        ASSERT_EQ(mkfifo((bundle / "data.ttl").c_str(), 0600), 0);
        folders.push_back(bundle.string());
    }
    folders.push_back(tq::testing::hostileBundle("good"));
    const auto start = std::chrono::steady_clock::now();
    const Verdicts verdicts = trial(tq::lv2TrialHelper(), folders, 20);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(verdicts.size(), folders.size());
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        EXPECT_EQ(verdicts[i].second.problem, "data.ttl is not a regular file.") << spellings[i].second;
        EXPECT_TRUE(verdicts[i].second.answered);
    }
    EXPECT_TRUE(passes(verdicts.back().second, "good"));
    expectNoChildLeft();
}

// The children of this process that run the trial helper.
std::vector<pid_t> trialHelpers() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos || text.find("(TonquillLV2Tri") == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state != 'Z') found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

// A helper ended from outside (the out-of-memory killer, a session manager) leaves no verdict on
// the bundle under way, which is tried again at the next look; the trial goes on after it.
TEST(LV2Trial, AHelperEndedFromOutsideLeavesNoVerdict) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        std::atomic<bool> sent{false};
        std::thread killer([&] {
            for (int wait = 0; wait < 400 && !sent; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                for (const pid_t pid : trialHelpers())
                    if (::kill(pid, signal) == 0) sent = true;
            }
        });
        const Verdicts verdicts =
            trial(tq::lv2TrialHelper(),
                  {tq::testing::hostileBundle("slow-instantiate"), tq::testing::hostileBundle("good")}, 20);
        killer.join();
        ASSERT_TRUE(sent);
        ASSERT_EQ(verdicts.size(), 2u);
        EXPECT_FALSE(verdicts[0].second.answered) << signal;
        EXPECT_EQ(verdicts[0].second.problem, "its trial load was ended from outside (signal " +
                                                  std::to_string(signal) +
                                                  "); it is tried again at the next look.");
        EXPECT_TRUE(verdicts[0].second.refused.empty());
        EXPECT_TRUE(verdicts[1].second.answered);
        EXPECT_TRUE(passes(verdicts[1].second, "good"));
        expectNoChildLeft();
    }
}

// Runs `arguments` with standard output to `output`; its wait status.
int runToFile(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The helper works only for the parent it is told of, and ends with it: one started for another
// process does nothing, and one whose parent is killed mid-trial is gone at once.
TEST(LV2Trial, TheHelperServesOnlyItsParentAndEndsWithIt) {
    tq::testsupport::ScratchFolder scratch{"tq-lv2-trial."};
    const std::string output = scratch.file("output");
    const int status = runToFile({tq::lv2TrialHelper(), "1", tq::testing::hostileBundle("good")}, output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_EQ(fs::file_size(output), 0u);
    EXPECT_EQ(
        runToFile({tq::lv2TrialHelper(), std::to_string(::getpid()), tq::testing::hostileBundle("good")},
                  output),
        0);
    EXPECT_GT(fs::file_size(output), 0u);

    // A parent of its own (a shell) that starts the helper on a plug-in that takes 30 s, then is
    // killed.
    const std::string pidFile = scratch.file("pid");
    const std::string parent =
        script(scratch, "\"$1\" $$ \"$2\" > /dev/null &\necho $! > '" + pidFile + "'\nexec sleep 1000\n");
    std::vector<std::string> arguments = {parent, tq::lv2TrialHelper(),
                                          tq::testing::hostileBundle("slow-instantiate")};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t shell = 0;
    ASSERT_EQ(::posix_spawn(&shell, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    pid_t helper = 0;
    for (int wait = 0; wait < 200 && helper == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream(pidFile) >> helper;
    }
    ASSERT_GT(helper, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto alive = [&] {
        std::ifstream stat("/proc/" + std::to_string(helper) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
    };
    ASSERT_TRUE(alive());
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    bool gone = false;
    for (int wait = 0; wait < 80 && !gone; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        gone = !alive();
    }
    EXPECT_TRUE(gone) << "the helper outlived its parent";
    if (!gone) ::kill(helper, SIGKILL);
}

} // namespace
