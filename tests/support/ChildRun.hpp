#pragma once
// Runs the running test once more in a child process of the test program, marked by an
// environment variable, and checks that it passed there: for tests that change what the whole
// process may do (an address-space limit) without touching the program that runs the suite.
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tq::testsupport {

// In the child (the marker set): false, and the test goes on. In the parent: true once the child
// ran and its verdict was checked, and the test has nothing more to do.
inline bool ranInChildProcess(const char* marker) {
    if (std::getenv(marker)) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ::setenv(marker, "1", 1);
    const ProcessResult child = runProcess(
        {"/proc/self/exe", std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
        ErrorStream::merged);
    ::unsetenv(marker);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    return true;
}

} // namespace tq::testsupport
