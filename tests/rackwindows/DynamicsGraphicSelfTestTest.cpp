// The dynamics graphics self-test in a child process, as the self-test chain runs it: exit 0 and
// exactly its PASS line.
#include "main/diagnostics/DynamicsGraphicSelfTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(DynamicsGraphicSelfTest, PassesInAChildProcess) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        tq::dynamicsGraphicSelfTest();
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string output;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "PASS: dynamics transfer accuracy, parallel dry identity, live/Apply parity, limiter ceiling, "
                      "per-effect meters and filter graphics.\n");
}
