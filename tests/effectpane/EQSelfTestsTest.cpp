// The two EQ members of the self-test chain, run in this process as the chain runs them: each ends
// on its one PASS line (a failed check would end the process, failing the test).
#include "main/diagnostics/EQSelfTests.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EQSelfTests, CompactEQMemberPasses) {
    testing::internal::CaptureStdout();
    tq::compactEQSelfTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PASS: isolated EQ gain editing and stable bindings across band switches.\n");
}

TEST(EQSelfTests, EQInteractionMemberPasses) {
    testing::internal::CaptureStdout();
    tq::eqInteractionSelfTest();
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        "PASS: EQ context actions, deletion to empty, bypass preservation, free drag, modifier locks and "
        "stationary plot tracking.\n");
}

} // namespace
