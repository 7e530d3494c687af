// The Marrowdeck program itself, run as a child process the way a user or a script runs it, and its
// real table of modes.
#include "main/app/MarrowdeckModes.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/SparseWav.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace {

using tq::testsupport::ScratchFolder;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs Marrowdeck in `folder` with no display and no Qt platform chosen, as on a build server;
// `environment` adds variables to that.
// `launcher` runs the program instead of starting it directly (a command and its arguments, to
// which the program's path and arguments are added).
ProgramRun runMarrowdeck(const QStringList& arguments, const std::map<QString, QString>& extra = {},
                         const std::string& folder = {}, const QStringList& launcher = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    for (const auto& [name, value] : extra)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!folder.empty()) process.setWorkingDirectory(QString::fromStdString(folder));
    const QString program = QString::fromStdString(tq::testsupport::binDir() + "/Marrowdeck");
    if (launcher.isEmpty())
        process.start(program, arguments);
    else
        process.start(launcher.front(), launcher.mid(1) + QStringList{program} + arguments);
    ProgramRun run;
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) return run;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput().toStdString();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

// An X display number that no server holds, so a client that tries it fails at once.
QString unusedDisplay() {
    for (int number = 90; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return QString::fromStdString(":" + n);
    }
    return ":999";
}

// A few seconds of stereo sines as a float WAV, for the fixture evaluation.
std::string writeFixture(const ScratchFolder& folder) {
    const std::string path = folder.file("fixture.wav");
    tq::test::clipOf({tq::test::sine(440, 48000, 96000, 0.3), tq::test::sine(660, 48000, 96000, 0.3)}, 48000)
        .writeWav(path, true);
    return path;
}

TEST(Marrowdeck, TableHoldsEverySwitchInOrderWithItsValuesAndForms) {
    using E = tq::ErrorForm;
    struct Row {
        const char* flag;
        int values;
        bool unbuffered;
        E form;
    };
    const std::vector<Row> expected = {
        {"--render-workspace-preview", 1, false, E::Description},
        {"--test-project-format", 0, false, E::Description},
        {"--test-compact-eq", 0, false, E::Description},
        {"--evaluate-audio-for-qa", 2, false, E::Description},
        {"--test-true-peak", 0, false, E::Fail},
        {"--test-loudness-presets", 0, false, E::Description},
        {"--test-workspace-interaction", 0, false, E::Description},
        {"--test-interactive-workspace", 0, false, E::Description},
        {"--test-workspace", 0, false, E::Description},
        {"--test-comparison-bench", 0, false, E::Description},
        {"--test-plugin-browser", 0, false, E::Fail},
        {"--test-document-racks", 0, false, E::Fail},
        {"--qa-case", 1, true, E::QaSuite},
        {"--render-manual", 1, false, E::Description},
        {"--test-large-import", 1, true, E::Fail},
        {"--test-repair", 0, true, E::Fail},
        {"--test-loops", 0, true, E::Fail},
        {"--test-mastering", 0, true, E::Fail},
        {"--test-parameters", 0, true, E::Fail},
        {"--test-music", 0, true, E::Fail},
        {"--test-sections", 0, true, E::Fail},
        {"--test-export", 0, true, E::Fail},
        {"--audit-effects", 0, true, E::Fail},
        {"--test-command-workspace", 0, true, E::Fail},
        {"--test-sidebar-layout", 0, true, E::Fail},
        {"--test-response", 0, true, E::Fail},
        {"--test-direct-effects", 0, true, E::Fail},
        {"--test-playback-observation", 0, false, E::Description},
        {"--test-live-core", 0, true, E::Fail},
        {"--test-live-performance", 0, true, E::Fail},
        {"--self-test", 0, true, E::Fail},
    };
    const tq::ModeTable table = tq::marrowdeckModes();
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected[i].flag);
        EXPECT_EQ(table[i].flag, expected[i].flag);
        EXPECT_EQ(table[i].valueCount, expected[i].values);
        EXPECT_EQ(table[i].unbuffered, expected[i].unbuffered);
        EXPECT_EQ(table[i].errorForm, expected[i].form);
    }
    // Row 31 runs the chain; its members stand in their order, each under its own name.
    EXPECT_TRUE(table.back().run);
    const auto chain = tq::selfTestChain();
    const std::vector<std::string> order = {"parameterHistorySelfTest",
                                            "repairLiveSelfTest",
                                            "dynamicsGraphicSelfTest",
                                            "recordingSelfTest",
                                            "sectionsSelfTest",
                                            "normalisationSelfTest",
                                            "envelopeScopeSelfTest",
                                            "musicalSelfTest",
                                            "loopBuilderSelfTest",
                                            "selfTest",
                                            "effectsSelfTest",
                                            "advancedSelfTest",
                                            "spatialSelfTest",
                                            "fileTabsSelfTest",
                                            "pluginSelfTest",
                                            "rackPluginSelfTest",
                                            "compactEQSelfTest",
                                            "workflowSelfTest",
                                            "waveformZoomSelfTest",
                                            "audioExportSelfTest",
                                            "liveRackSelfTest with devices",
                                            "liveSpectrumSelfTest with devices",
                                            "multibandSelfTest",
                                            "detachedRackSelfTest",
                                            "eqInteractionSelfTest"};
    ASSERT_EQ(chain.size(), order.size());
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].name, order[i]);
    for (size_t i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23}) {
        SCOPED_TRACE(order[i]);
        EXPECT_TRUE(chain[i].run);
    }
}

// The chain's own outcomes on a chain of stand-ins: exit 0 after the last member; a thrown error
// goes on to the row (which prints it) and no later member runs; a member not built yet ends the
// chain blocked with its line, never skipped.
TEST(Marrowdeck, SelfTestChainStopsAtAThrownErrorOrAMemberNotBuilt) {
    std::vector<std::string> ran;
    auto member = [&](const char* name, bool fails) {
        return tq::ChainMember{name, [&ran, name, fails] {
                                   ran.push_back(name);
                                   if (fails) throw std::runtime_error(std::string(name) + " failed");
                               }};
    };
    auto outputOf = [](std::FILE* file) {
        std::rewind(file);
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
            text.push_back(char(c));
        return text;
    };
    struct Case {
        std::vector<tq::ChainMember> chain;
        int exit;
        bool throws;
        std::vector<std::string> ran;
        std::string output;
    };
    const std::vector<Case> cases = {
        {{member("a", false), member("b", false)}, 0, false, {"a", "b"}, ""},
        {{member("a", false), member("b", true), member("c", false)}, -1, true, {"a", "b"}, ""},
        {{member("a", false), {"dynamicsGraphicSelfTest", {}}, member("c", false)},
         77,
         false,
         {"a"},
         "FAIL: dynamicsGraphicSelfTest is not available in this build.\n"},
    };
    for (const Case& each : cases) {
        ran.clear();
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        int exit = -1;
        bool threw = false;
        try {
            exit = tq::runSelfTestChain(each.chain, out);
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, each.throws);
        EXPECT_EQ(exit, each.exit);
        EXPECT_EQ(ran, each.ran);
        EXPECT_EQ(outputOf(out), each.output);
        std::fclose(out);
    }
}

TEST(Marrowdeck, EverySwitchNotBuiltEndsBlockedWithItsLine) {
    ScratchFolder folder;
    for (const tq::ModeRow& row : tq::marrowdeckModes()) {
        if (row.run) continue;
        SCOPED_TRACE(row.flag);
        QStringList arguments{QString::fromStdString(row.flag)};
        for (int i = 0; i < row.valueCount; ++i)
            arguments << QString::fromStdString(folder.file("value" + std::to_string(i)));
        // Also with the table's last row before it on the command line: the earlier row decides.
        QStringList withLast = QStringList{"--self-test"} + arguments;
        for (const QStringList& command : {arguments, withLast}) {
            const ProgramRun run = runMarrowdeck(command, {}, folder.path());
            EXPECT_EQ(run.exitCode, 77) << run.errors;
            EXPECT_EQ(run.output, "FAIL: " + row.flag + " is not available in this build.\n");
        }
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << "a mode not built wrote something";
}

TEST(Marrowdeck, TwoSwitchesRunTheEarlierRow) {
    const ProgramRun alone = runMarrowdeck({"--test-true-peak"});
    ASSERT_EQ(alone.exitCode, 0) << alone.output;
    for (const QStringList& arguments : {QStringList{"--test-loudness-presets", "--test-true-peak"},
                                         QStringList{"--test-true-peak", "--test-loudness-presets"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runMarrowdeck(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, alone.output);
    }
}

TEST(Marrowdeck, ValuesThatLookLikeQtOptionsAreTakenAsPaths) {
    ScratchFolder folder;
    const std::string fixture = writeFixture(folder);
    for (const char* report : {"-platform", "-style", "--display"}) {
        SCOPED_TRACE(report);
        const ProgramRun run = runMarrowdeck(
            {"--evaluate-audio-for-qa", QString::fromStdString(fixture), report}, {}, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(report)));
    }
    // As the fixture: a missing file, reported by the mode itself in form A.
    const ProgramRun missing =
        runMarrowdeck({"--evaluate-audio-for-qa", "-platform", "report.json"}, {}, folder.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output.rfind("Error Domain=", 0), 0u) << missing.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("report.json")));
}

// Under an address-space limit a file the machine could hold but the process cannot is refused
// with the budget message before any sample is read, and the mode ends with its error.
TEST(Marrowdeck, TheEvaluationUnderAnAddressSpaceLimitRefusesALongFile) {
    if (TQ_ADDRESS_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    ScratchFolder folder;
    // 2.8 GB as float samples, 1.4 GB announced on disk (a hole).
    ASSERT_TRUE(tq::testsupport::writeSparseWav(folder.file("long.wav"), 350'000'000));
    const ProgramRun run = runMarrowdeck({"--evaluate-audio-for-qa", "long.wav", "report.json"}, {}, folder.path(),
                                         {"/usr/bin/prlimit", "--as=3000000000", "--"});
    EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
    EXPECT_EQ(run.output.rfind("Error Domain=", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("fit the import memory budget"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("report.json")));
}

TEST(Marrowdeck, BuiltModesRunWhateverDisplayTheEnvironmentNames) {
    ScratchFolder folder;
    const QString fixture = QString::fromStdString(writeFixture(folder));
    const QString display = unusedDisplay();
    const std::vector<std::map<QString, QString>> environments = {
        {{"DISPLAY", display}},
        {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}},
        {{"WAYLAND_DISPLAY", "wayland-tq-none"}, {"QT_QPA_PLATFORM", "wayland"}},
    };
    for (const QStringList& arguments :
         {QStringList{"--test-true-peak"}, QStringList{"--test-loudness-presets"},
          QStringList{"--evaluate-audio-for-qa", fixture,
                      QString::fromStdString(folder.file("report.json"))}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun plain = runMarrowdeck(arguments);
        ASSERT_EQ(plain.exitCode, 0) << plain.output << plain.errors;
        for (const auto& environment : environments) {
            SCOPED_TRACE(environment.begin()->second.toStdString());
            const ProgramRun run = runMarrowdeck(arguments, environment);
            EXPECT_EQ(run.exitCode, 0) << run.errors;
            // The evaluation's PASS line is the same; its report holds a timing.
            EXPECT_EQ(run.output, plain.output);
        }
    }
}

TEST(Marrowdeck, WithoutARecognisedSwitchTheEditorStartsAndKeepsRunning) {
    // Without a display the window opens on the offscreen platform; the program runs until quit.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--unknown", "x"}, QStringList{"--self-test=1", "--TEST-TRUE-PEAK"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QString::fromStdString(tq::testsupport::binDir() + "/Marrowdeck"), arguments);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_FALSE(process.waitForFinished(3000)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.state(), QProcess::Running);
        process.terminate();
        process.waitForFinished(10000);
        EXPECT_EQ(process.readAllStandardOutput().toStdString().find("not built"), std::string::npos);
    }
}

} // namespace
