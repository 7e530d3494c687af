// The QA mode's frame through the real program: unknown names, the switch's value taken as it
// stands, the working folder gone after every outcome, the blocked results, the fixture suite's
// refusals of bad descriptions, and an export whose encoder is missing. In process: the test
// signal against python3 and the comparison that a dropped channel or frame must fail.
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuite.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstring>
#include <sstream>

namespace ts = tq::testsupport;

namespace {

const std::string kMarrowdeck = ts::binDir() + "/Marrowdeck";
const std::string kGenerator = ts::sourceDir() + "/tests/diagnostics/qa/make_qa_fixture.py";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string unknownLine(const std::string& name) {
    return "QA_SUITE " + name +
           " FAIL: Error Domain=audio.lorvane.brindlewick Code=1 \"Unknown QA suite: " + name + "\"";
}

// A run of the program with its temporary directory in a private folder that starts empty (Qt's
// runtime folder, which would otherwise land there, has one of its own).
struct QARunResult {
    ts::ProcessResult process;
    std::vector<std::string> lines;
    std::vector<std::string> leftInTemporary;
};

QARunResult runQA(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {}) {
    ts::ScratchFolder temporary("tq-qa-tmp.");
    ts::ScratchFolder runtime("tq-qa-runtime.");
    std::vector<std::string> command = {"/usr/bin/env", "TMPDIR=" + temporary.path(),
                                        "XDG_RUNTIME_DIR=" + runtime.path()};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(kMarrowdeck);
    command.insert(command.end(), arguments.begin(), arguments.end());
    QARunResult result;
    result.process = ts::runProcess(command);
    result.lines = lines(result.process.output);
    result.leftInTemporary = temporary.entries();
    return result;
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(QAFrame, UnknownNamesFailWithTheExactLine) {
    // A name differing only in case is unknown; "--self-test" after the switch is a suite name.
    for (const std::string name : {"no-such-suite", "", "Services", "--self-test"}) {
        SCOPED_TRACE(name);
        const QARunResult run = runQA({"--qa-case", name});
        EXPECT_EQ(run.process.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{unknownLine(name)});
        EXPECT_TRUE(run.leftInTemporary.empty());
    }
}

TEST(QAFrame, PassingSuiteLeavesTheTemporaryFolderEmpty) {
    const QARunResult run = runQA({"--qa-case", "empty-audio"});
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"CHECK PASS empty-gain-no-crash", "CHECK PASS empty-reverse-no-crash",
                                        "QA_SUITE empty-audio PASS 2"}));
    EXPECT_TRUE(run.leftInTemporary.empty());
}

TEST(QAFrame, HardStopRemovesRegisteredFolders) {
    ts::ScratchFolder scratch("tq-qa-hard.");
    const std::string folder = scratch.file("working");
    std::filesystem::create_directory(folder);
    ts::writeFile(folder + "/file", "x");
    EXPECT_EXIT(
        {
            tq::HardCheckFolder registered(folder);
            tq::hardCheck(false);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// The test signal bit for bit against python3's math.sin, rounded to float through struct.
TEST(QAClip, MatchesPythonBitForBit) {
    ts::ScratchFolder scratch("tq-qa-clip.");
    const std::string script = R"(
import math, struct, sys
frames, channels, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
with open(out, "wb") as f:
    for c in range(channels):
        f.write(b"".join(struct.pack("<f", math.sin(i * 0.071 + c * 0.37) * 0.2 + c * 0.001) for i in range(frames)))
)";
    for (auto [frames, channels] : {std::pair{0, 3}, std::pair{1, 4}, std::pair{1025, 16}}) {
        SCOPED_TRACE(std::to_string(frames) + " x " + std::to_string(channels));
        const tq::AudioClip clip = tq::qaClip(frames, channels, 48000);
        ASSERT_EQ(clip.channelCount(), size_t(channels));
        EXPECT_EQ(clip.frames(), frames);
        EXPECT_EQ(clip.rate, 48000);
        const std::string file = scratch.file("clip.f32");
        ASSERT_EQ(ts::runQuietly({"/usr/bin/python3", "-c", script, std::to_string(frames),
                                  std::to_string(channels), file}),
                  0);
        const std::string expected = ts::readFile(file);
        std::string actual;
        for (const tq::Channel& channel : clip.channels)
            actual.append(reinterpret_cast<const char*>(channel->data()), channel->size() * sizeof(float));
        EXPECT_TRUE(actual == expected);
    }
    EXPECT_TRUE(tq::qaClip(5, 0, 48000).channels.empty());
}

// A conversion that drops a channel or frames is no longer within tolerance.
TEST(QAComparison, DifferentShapesFailTheTolerance) {
    const tq::AudioClip fixture = tq::qaClip(129, 4, 48000);
    EXPECT_TRUE(tq::qaWithin(fixture, fixture, 1e-6f));
    const tq::AudioClip shorter = fixture.trim({0, 128.0 / 48000});
    ASSERT_EQ(shorter.frames(), 128);
    EXPECT_FALSE(tq::qaWithin(fixture, shorter, 1e-6f));
    tq::AudioClip fewer = fixture;
    fewer.channels.pop_back();
    EXPECT_FALSE(tq::qaWithin(fixture, fewer, 1e-6f));
    EXPECT_FALSE(tq::qaWithin(fewer, fixture, 1e-6f));
}

// The services suite on a copy of the program whose own LV2 folder lacks the band EQ.
TEST(QAServices, MissingEqualizerBlocks) {
    ts::ScratchFolder copy("tq-qa-noeq.");
    std::filesystem::create_directories(copy.file("bin"));
    std::filesystem::create_directories(copy.file("lib/lv2"));
    // A hard link where the file system allows one: the program is large.
    std::error_code linkError;
    std::filesystem::create_hard_link(kMarrowdeck, copy.file("bin/Marrowdeck"), linkError);
    if (linkError) std::filesystem::copy_file(kMarrowdeck, copy.file("bin/Marrowdeck"));
    // The copy finds the live library in its own lib/, as installed.
    std::filesystem::create_symlink(ts::buildDir() + "/lib/libTonquillLive.so", copy.file("lib/libTonquillLive.so"));
    ts::ScratchFolder temporary("tq-qa-tmp.");
    ts::ScratchFolder runtime("tq-qa-runtime.");
    const ts::ProcessResult result = ts::runProcess(
        {"/usr/bin/env", "-u", "LV2_PATH", "TMPDIR=" + temporary.path(), "XDG_RUNTIME_DIR=" + runtime.path(),
         copy.file("bin/Marrowdeck"), "--qa-case", "services"});
    EXPECT_EQ(result.exitCode, 77);
    EXPECT_EQ(lines(result.output),
              (std::vector<std::string>{
                  "CHECK PASS service-timepitch", "CHECK PASS service-varispeed", "SERVICE MISSING equalizer",
                  "QA_SUITE services BLOCKED missing audio components: equalizer"}));
    EXPECT_TRUE(temporary.entries().empty());
}

// An export whose encoder helper is missing fails through the entry, and leaves nothing behind.
TEST(QAExport, MissingEncoderFails) {
    ts::ScratchFolder tools("tq-qa-tools.");
    for (const char* helper : {"TonquillConvert", "TonquillOgg", "TonquillVSTHost"})
        std::filesystem::create_symlink(ts::binDir() + "/" + helper, tools.file(helper));
    const QARunResult run = runQA({"--qa-case", "export-mp3"}, {"TQ_TOOL_DIR=" + tools.path()});
    EXPECT_EQ(run.process.exitCode, 1);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().rfind("QA_SUITE export-mp3 FAIL: ", 0), 0u) << run.lines.back();
    EXPECT_EQ(countPrefix(run.lines, "CHECK "), 0);
    EXPECT_EQ(countPrefix(run.lines, "QA_SUITE export-mp3 PASS"), 0);
    EXPECT_TRUE(run.leftInTemporary.empty());
}

// "large-generated" on a three-second fixture that python3 writes, with its description.
class QALargeGenerated : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new ts::ScratchFolder("tq-qa-fixture.");
        const ts::ProcessResult made = ts::runProcess({"/usr/bin/python3", kGenerator, "write", wav()});
        ASSERT_EQ(made.exitCode, 0) << made.error;
        probes_ = std::stoi(made.output);
        description_ = nlohmann::json::parse(ts::readFile(wav() + ".json"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string wav() { return folder_->file("generated-large.wav"); }

    // A fixture of its own name beside the real one, described by `description` (raw text).
    static std::string variant(const std::string& name, const std::string& description) {
        const std::string path = folder_->file(name + ".wav");
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::create_symlink(wav(), path);
        ts::writeFile(path + ".json", description);
        return path;
    }

    static ts::ScratchFolder* folder_;
    static int probes_;
    static nlohmann::json description_;
};
ts::ScratchFolder* QALargeGenerated::folder_ = nullptr;
int QALargeGenerated::probes_ = 0;
nlohmann::json QALargeGenerated::description_;

TEST_F(QALargeGenerated, ChecksFormatProbesCutAndPlaybackEnd) {
    ASSERT_GT(probes_, 6);
    const QARunResult run = runQA({"--qa-case", "large-generated", "--qa-fixture", wav()});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_EQ(countPrefix(run.lines, "CHECK PASS "), 3 + probes_);
    EXPECT_EQ(countPrefix(run.lines, "CHECK PASS large-probe-287999-5"), 1);
    EXPECT_EQ(run.lines.back(), "QA_SUITE large-generated PASS " + std::to_string(3 + probes_));
    EXPECT_TRUE(run.leftInTemporary.empty());

    nlohmann::json empty = description_;
    empty["probes"] = nlohmann::json::array();
    const QARunResult none =
        runQA({"--qa-case", "large-generated", "--qa-fixture", variant("empty", empty.dump())});
    EXPECT_EQ(none.process.exitCode, 0);
    EXPECT_EQ(none.lines, (std::vector<std::string>{"CHECK PASS large-generated-format",
                                                    "CHECK PASS large-end-trim-exact",
                                                    "CHECK PASS large-six-channel-playback-end",
                                                    "QA_SUITE large-generated PASS 3"}));
}

TEST_F(QALargeGenerated, WrongProbeFailsItsCheck) {
    nlohmann::json wrong = description_;
    wrong["probes"] = {{{"frame", 1000}, {"channel", 0}, {"sample24", 8388606}}};
    const QARunResult run =
        runQA({"--qa-case", "large-generated", "--qa-fixture", variant("wrong", wrong.dump())});
    EXPECT_EQ(run.process.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[run.lines.size() - 2], "CHECK FAIL large-probe-1000-0");
    EXPECT_EQ(run.lines.back(),
              "QA_SUITE large-generated FAIL: Error Domain=audio.lorvane.brindlewick Code=1 \"QA "
              "assertion: large-probe-1000-0\"");
    EXPECT_TRUE(run.leftInTemporary.empty());
}

TEST_F(QALargeGenerated, OverBudgetIsBlockedBeforeReading) {
    nlohmann::json huge = description_;
    huge["frames"] = std::int64_t(1) << 40;
    huge["probes"] = nlohmann::json::array();
    const QARunResult run =
        runQA({"--qa-case", "large-generated", "--qa-fixture", variant("huge", huge.dump())});
    EXPECT_EQ(run.process.exitCode, 77);
    EXPECT_EQ(run.lines, std::vector<std::string>{
                             "QA_SUITE large-generated BLOCKED fixture exceeds import memory budget"});
    EXPECT_TRUE(run.leftInTemporary.empty());
}

TEST_F(QALargeGenerated, MissingFixtureArgument) {
    const std::string line =
        "QA_SUITE large-generated FAIL: Error Domain=audio.lorvane.brindlewick Code=1 \"Supply "
        "--qa-fixture generated-large.wav\"";
    for (const auto& arguments : {std::vector<std::string>{"--qa-case", "large-generated"},
                                  std::vector<std::string>{"--qa-case", "large-generated", "--qa-fixture"}}) {
        const QARunResult run = runQA(arguments);
        EXPECT_EQ(run.process.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{line});
        EXPECT_TRUE(run.leftInTemporary.empty());
    }
}

TEST_F(QALargeGenerated, BadDescriptionsAreRefused) {
    auto with = [](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json copy = description_;
        change(copy);
        return copy.dump();
    };
    const std::pair<std::string, std::string> cases[] = {
        {"missing frames", with([](auto& d) { d.erase("frames"); })},
        {"missing probes", with([](auto& d) { d.erase("probes"); })},
        {"frames as text", with([](auto& d) { d["frames"] = "288000"; })},
        {"channels as a fraction", with([](auto& d) { d["channels"] = 6.5; })},
        {"rate as text", with([](auto& d) { d["rate"] = "96000"; })},
        {"probe sample as text", with([](auto& d) { d["probes"][0]["sample24"] = "0"; })},
        {"negative frames", with([](auto& d) { d["frames"] = -1; })},
        {"negative channels", with([](auto& d) { d["channels"] = -6; })},
        {"overflowing size", with([](auto& d) { d["frames"] = std::int64_t(1) << 62; })},
        {"fewer than 1024 frames", with([](auto& d) {
             d["frames"] = 1023;
             d["probes"] = nlohmann::json::array();
         })},
        {"probe past the frames", with([](auto& d) { d["probes"][0]["frame"] = 288000; })},
        {"negative probe frame", with([](auto& d) { d["probes"][0]["frame"] = -1; })},
        {"probe past the channels", with([](auto& d) { d["probes"][0]["channel"] = 6; })},
        {"not an object", "[1, 2, 3]"},
        {"not JSON", "{\"frames\": "},
    };
    int index = 0;
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        const QARunResult run = runQA({"--qa-case", "large-generated", "--qa-fixture",
                                       variant("bad-" + std::to_string(index++), text)});
        EXPECT_EQ(run.process.exitCode, 1);
        ASSERT_EQ(run.lines.size(), 1u) << run.process.output;
        EXPECT_EQ(
            run.lines[0].rfind("QA_SUITE large-generated FAIL: Error Domain=audio.lorvane.brindlewick Code=1 "
                               "\"Invalid fixture description: ",
                               0),
            0u)
            << run.lines[0];
        EXPECT_TRUE(run.leftInTemporary.empty());
    }
}

TEST_F(QALargeGenerated, FifoDescriptionIsRefusedWithoutBlocking) {
    const std::string path = folder_->file("fifo.wav");
    std::filesystem::create_symlink(wav(), path);
    ASSERT_EQ(::mkfifo((path + ".json").c_str(), 0600), 0);
    const QARunResult run = runQA({"--qa-case", "large-generated", "--qa-fixture", path});
    EXPECT_EQ(run.process.exitCode, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].rfind("QA_SUITE large-generated FAIL: ", 0), 0u);
    EXPECT_TRUE(run.leftInTemporary.empty());
}

} // namespace
