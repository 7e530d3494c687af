// The command-line dispatcher, driven with small tables of its own.
#include "main/app/ModeTable.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace {

// The interesting neighbours of the real table, in its order: a one-value switch first, a two-value
// one, a switch that is a prefix of an earlier one, a mode not built yet, the QA case, self-test.
tq::ModeTable sampleTable() {
    auto mode = [](const char* flag, int values) {
        tq::ModeRow row;
        row.flag = flag;
        row.valueCount = values;
        row.run = [](const std::vector<std::string>&) { return 0; };
        return row;
    };
    tq::ModeTable table = {mode("--render-workspace-preview", 1),
                           mode("--evaluate-audio-for-qa", 2),
                           mode("--test-true-peak", 0),
                           mode("--test-workspace-interaction", 0),
                           mode("--test-workspace", 0),
                           mode("--not-built", 0),
                           mode("--qa-case", 1),
                           mode("--self-test", 0)};
    table[5].run = nullptr;
    return table;
}

TEST(ModeTable, MatchingRules) {
    struct Case {
        std::vector<std::string> arguments;
        std::string flag; // "" when no row matches
        std::vector<std::string> values;
    };
    const std::vector<Case> cases = {
        {{"Marrowdeck"}, "", {}},
        {{"Marrowdeck", "--unknown", "x"}, "", {}},
        // exact, case-sensitive, no prefixes, no "=" forms
        {{"Marrowdeck", "--test-workspace-interaction"}, "--test-workspace-interaction", {}},
        {{"Marrowdeck", "--test-workspace"}, "--test-workspace", {}},
        {{"Marrowdeck", "--test-work"}, "", {}},
        {{"Marrowdeck", "--TEST-WORKSPACE"}, "", {}},
        {{"Marrowdeck", "--test-workspace=1"}, "", {}},
        {{"Marrowdeck", "--qa-case=loud"}, "", {}},
        // the table's order decides, not the command line's
        {{"Marrowdeck", "--self-test", "--test-true-peak"}, "--test-true-peak", {}},
        {{"Marrowdeck", "--test-true-peak", "--self-test"}, "--test-true-peak", {}},
        // too few values: the row is skipped and testing goes on
        {{"Marrowdeck", "--qa-case"}, "", {}},
        {{"Marrowdeck", "--self-test", "--qa-case"}, "--self-test", {}},
        {{"Marrowdeck", "--evaluate-audio-for-qa", "fixture.wav"}, "", {}},
        {{"Marrowdeck", "--evaluate-audio-for-qa", "f.wav", "r.json"},
         "--evaluate-audio-for-qa",
         {"f.wav", "r.json"}},
        // values are taken as they stand, even when they look like switches
        {{"Marrowdeck", "--qa-case", "--self-test"}, "--qa-case", {"--self-test"}},
        {{"Marrowdeck", "--render-workspace-preview", "--test-true-peak"},
         "--render-workspace-preview",
         {"--test-true-peak"}},
        // the first occurrence gives the values
        {{"Marrowdeck", "--qa-case", "first", "--qa-case", "second"}, "--qa-case", {"first"}},
        {{"Marrowdeck", "--evaluate-audio-for-qa", "a", "--evaluate-audio-for-qa"},
         "--evaluate-audio-for-qa",
         {"a", "--evaluate-audio-for-qa"}},
        // a mode not built yet matches like any other row, in its place
        {{"Marrowdeck", "--not-built"}, "--not-built", {}},
        {{"Marrowdeck", "--self-test", "--not-built"}, "--not-built", {}},
    };
    const tq::ModeTable table = sampleTable();
    for (const Case& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        auto match = tq::matchMode(table, c.arguments);
        EXPECT_EQ(match ? match->row->flag : std::string(), c.flag);
        if (match) {
            EXPECT_EQ(match->values, c.values);
        }
    }
}

// A pipe whose write end is a stdio stream, as standard output is for a piped run.
struct PipeOutput {
    PipeOutput() {
        int ends[2];
        if (::pipe(ends) != 0) throw std::system_error(errno, std::generic_category());
        reader = ends[0];
        ::fcntl(reader, F_SETFL, O_NONBLOCK);
        out = ::fdopen(ends[1], "w");
    }
    ~PipeOutput() {
        if (out) std::fclose(out);
        ::close(reader);
    }
    // What has reached the pipe so far.
    std::string available() const {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return text;
    }
    int reader = -1;
    std::FILE* out = nullptr;
};

TEST(ModeTable, ErrorsBecomeOneLineInTheRowsFormAndExitOne) {
    struct Case {
        const char* name;
        tq::ErrorForm form;
        std::vector<std::string> values;
        std::function<int()> body;
        std::string output;
        int exitCode;
    };
    const std::string ownError = "Error Domain=audio.lorvane.brindlewick Code=1 \"Peak too high: 1.5 > 1.0\"";
    const std::vector<Case> cases = {
        {"returns 0", tq::ErrorForm::Fail, {}, [] { return 0; }, "", 0},
        {"blocked QA suite",
         tq::ErrorForm::QaSuite,
         {"loud"},
         [] { return tq::qaSuiteExitCode(-77); },
         "",
         77},
        {"QA suite with 77 checks",
         tq::ErrorForm::QaSuite,
         {"loud"},
         [] { return tq::qaSuiteExitCode(77); },
         "",
         0},
        {"QA suite with failures counted",
         tq::ErrorForm::QaSuite,
         {"x"},
         [] { return tq::qaSuiteExitCode(-1); },
         "",
         0},
        {"form A",
         tq::ErrorForm::Description,
         {},
         []() -> int { throw tq::pluginError("Peak too high: 1.5 > 1.0"); },
         ownError + "\n",
         1},
        {"form B",
         tq::ErrorForm::Fail,
         {},
         []() -> int { throw tq::pluginError("Peak too high: 1.5 > 1.0"); },
         "FAIL: " + ownError + "\n",
         1},
        {"QA suite error",
         tq::ErrorForm::QaSuite,
         {"loud"},
         []() -> int { throw tq::pluginError("Peak too high: 1.5 > 1.0"); },
         "QA_SUITE loud FAIL: " + ownError + "\n",
         1},
        {"not built",
         tq::ErrorForm::QaSuite,
         {"loud"},
         nullptr,
         "FAIL: --mode is not available in this build.\n",
         77},
        {"system error in form B",
         tq::ErrorForm::Fail,
         {},
         []() -> int { throw std::system_error(ENOENT, std::generic_category(), "Could not read /x"); },
         "FAIL: Could not read /x: No such file or directory\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tq::ModeRow row;
        row.flag = "--mode";
        row.errorForm = c.form;
        if (c.body) row.run = [&](const std::vector<std::string>&) { return c.body(); };
        PipeOutput pipe;
        EXPECT_EQ(tq::runMode({&row, c.values}, pipe.out), c.exitCode);
        std::fflush(pipe.out);
        EXPECT_EQ(pipe.available(), c.output);
    }
}

TEST(ModeTable, InteractiveStartHandsQtOnlyWhatPrecedesTheFiles) {
    struct Case {
        std::vector<std::string> arguments;
        int qtArgumentCount;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{"Marrowdeck"}, 1, {}},
        {{"Marrowdeck", "a.wav", "b.flac"}, 1, {"a.wav", "b.flac"}},
        // Qt's options before the files, with their values
        {{"Marrowdeck", "-style", "fusion", "-reverse", "a.wav"}, 4, {"a.wav"}},
        {{"Marrowdeck", "--platform", "xcb", "a.wav"}, 3, {"a.wav"}},
        {{"Marrowdeck", "-style=fusion", "a.wav"}, 2, {"a.wav"}},
        // after the first file, everything is a file
        {{"Marrowdeck", "a.wav", "-platform", "-style"}, 1, {"a.wav", "-platform", "-style"}},
        {{"Marrowdeck", "-", "-platform"}, 1, {"-", "-platform"}},
        // "--" ends Qt's part
        {{"Marrowdeck", "-reverse", "--", "-platform", "x.wav"}, 2, {"-platform", "x.wav"}},
        // an option missing its value takes nothing
        {{"Marrowdeck", "-style"}, 2, {}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const tq::InteractiveArguments split = tq::splitInteractiveArguments(c.arguments);
        EXPECT_EQ(split.qtArgumentCount, c.qtArgumentCount);
        EXPECT_EQ(split.files, c.files);
    }
}

TEST(ModeTable, UnbufferedRowsPrintAtOnce) {
    for (bool unbuffered : {false, true}) {
        SCOPED_TRACE(unbuffered);
        PipeOutput pipe;
        std::string seenDuringRun;
        tq::ModeRow row;
        row.flag = "--mode";
        row.unbuffered = unbuffered;
        row.run = [&](const std::vector<std::string>&) {
            std::fputs("PROGRESS: 1 of 2\n", pipe.out);
            seenDuringRun = pipe.available();
            return 0;
        };
        EXPECT_EQ(tq::runMode({&row, {}}, pipe.out), 0);
        EXPECT_EQ(seenDuringRun, unbuffered ? "PROGRESS: 1 of 2\n" : "");
    }
}

TEST(ModeTable, ChainRunsBuiltMembersInOrderAndStopsAtTheFirstError) {
    std::vector<std::string> ran;
    auto member = [&](const char* name, bool fails) {
        return tq::ChainMember{name, [&ran, name, fails] {
                                   ran.push_back(name);
                                   if (fails) throw tq::pluginError(std::string(name) + " failed");
                               }};
    };
    std::vector<tq::ChainMember> chain = {member("parameters", false),
                                          {"not built", {}},
                                          member("repair", false),
                                          member("recording", true),
                                          member("sections", false)};

    tq::ModeRow row;
    row.flag = "--self-test";
    row.unbuffered = true;
    row.errorForm = tq::ErrorForm::Fail;
    row.run = [&](const std::vector<std::string>&) {
        tq::runChain(chain);
        return 0;
    };
    PipeOutput pipe;
    EXPECT_EQ(tq::runMode({&row, {}}, pipe.out), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"parameters", "repair", "recording"}));
    EXPECT_EQ(pipe.available(), "FAIL: Error Domain=audio.lorvane.brindlewick Code=1 \"recording failed\"\n");
}

} // namespace
