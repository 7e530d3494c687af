// The envelope scope self-test (a member of the self-test chain, no switch of its own yet) runs here,
// on this suite's application, and prints its line.
#include "main/diagnostics/DiagnosticModes.hpp"

#include <gtest/gtest.h>

TEST(EnvelopeScopeSelfTest, PrintsItsPassLine) {
    testing::internal::CaptureStdout();
    tq::envelopeScopeSelfTest();
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "PASS: applied loop gain curve clears; deselection/reapply cannot affect the full file; channel "
        "isolation and Undo.\n");
}
