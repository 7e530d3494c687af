// Four members of "--self-test" called in-process: each prints exactly its PASS lines and leaves
// nothing in the temporary folder it was given; the file tabs member leaves the user's own recent
// list as it found it, byte for byte.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "support/TestSupport.hpp"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using tq::testsupport::ScratchFolder;

// Runs `member` with TMPDIR pointing at a fresh folder; gives its standard output and checks that
// the folder is empty afterwards.
std::string runInTemporaryFolder(const std::function<void()>& member) {
    ScratchFolder folder("chain-tmp.");
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    testing::internal::CaptureStdout();
    try {
        member();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        previous ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
        throw;
    }
    const std::string output = testing::internal::GetCapturedStdout();
    previous ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{}) << "the member left something behind";
    return output;
}

TEST(ChainMembers, BasicProcessingTwiceInARowLeavesNothing) {
    const std::string line = "PASS: gain, fades, selected-region isolation, normalise, trim, reverse, EQ "
                             "identity/stability, FFT spectrum, 16-bit WAV roundtrip, float WAV roundtrip, "
                             "session persistence.\n";
    // Each run takes a fresh name, so the second never meets the first one's file.
    EXPECT_EQ(runInTemporaryFolder(tq::selfTest), line);
    EXPECT_EQ(runInTemporaryFolder(tq::selfTest), line);
}

TEST(ChainMembers, AdvancedPrintsItsFourLinesInOrder) {
    EXPECT_EQ(
        runInTemporaryFolder(tq::advancedSelfTest),
        "PASS: precise sample selection, anchored keyboard navigation, zoom switching, viewport following, "
        "loop selection/file scope and stop, time zoom bounds, spectrum peak, crest, histogram, CSV, "
        "modulation identity, notch rejection, channel-isolated editing and copy to new.\n"
        "PASS: metadata template roundtrip, clearing semantics, artwork removal action and validation.\n"
        "PASS: embedded WAV cover art, artwork removal, audio preservation and unrelated ID3 frame "
        "preservation.\n"
        "PASS: LUFS calibration, RMS, channel summation, correlation, zero crossings, parametric EQ, hum "
        "rejection, noise reduction/reconstruction, metadata merge, 64-bit time reference, audio and "
        "unknown chunk preservation, malformed WAV rejection.\n");
}

TEST(ChainMembers, FileTabsKeepsTheUsersRecentListAndLeavesNothing) {
    // A user's list, stored before the member runs.
    QSettings& settings = tq::applicationSettings();
    {
        tq::RecentItems user(&settings);
        user.record(QStringLiteral("/home/someone/take-1.wav"), false);
        user.record(QStringLiteral("/home/someone/album.marrow"), true);
    }
    settings.sync();
    QFile file(settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << settings.fileName().toStdString();
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(before.contains("Tonquill.RecentItems.v1"));

    EXPECT_EQ(runInTemporaryFolder(tq::fileTabsSelfTest),
              "PASS: recent files/projects limits, deduplication, ordering, persistence and clearing.\n"
              "PASS: empty rack on startup, import and new document; empty startup, safe empty commands, tab "
              "switching/view restoration and tab closing.\n");

    settings.sync();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(ChainMembers, WorkflowPrintsItsLine) {
    EXPECT_EQ(runInTemporaryFolder(tq::workflowSelfTest),
              "PASS: cut preview samples/time mapping, edge clamping, channel-aware selection recall, repeat "
              "settings and selection isolation, Undo, In/Out, command search and rack recall.\n");
}

} // namespace
