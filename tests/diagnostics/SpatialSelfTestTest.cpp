// The spatial self-test called as the chain calls it: its exact line, and nothing left behind in
// the temporary folder it was given.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "support/TestSupport.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(SpatialSelfTest, PrintsItsLineAndLeavesNothingInTheTemporaryFolder) {
    int argc = 1;
    char name[] = "tests_diagnostics";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    tq::testsupport::ScratchFolder folder;
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    testing::internal::CaptureStdout();
    tq::spatialSelfTest();
    const std::string output = testing::internal::GetCapturedStdout();
    if (previous)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(output,
              "PASS: FuMa/ACN conversion, 3rd-order SN3D/N3D gain and roundtrip, FOA cardinal directions, "
              "monitoring orientation, 16-channel WAV, format tags, marker edits and notes persistence.\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}
