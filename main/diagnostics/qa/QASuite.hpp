#pragma once
// The QA mode ("--qa-case NAME"): one named suite of checks against the program's own models, one
// "CHECK PASS <name>" line per passing check and a closing "QA_SUITE <name> PASS <count>", so that
// an outside harness runs every suite as its own process and reads the output and exit status.
//
// A failed check prints "CHECK FAIL <name>" and throws "QA assertion: <name>"; the entry prints
// "QA_SUITE <name> FAIL: <error>" and exits 1. A suite that lacks something of the machine prints
// its BLOCKED line and qaSuite returns -77 (exit 77). Each run works in its own folder
// "brindlewick-qa-<UUID>" of the temporary directory, made afresh with mode 0700 and removed on
// every way out, a hard stop included. Main thread only; the Studio suites need a Qt application.
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tq {

// The result of a blocked suite.
inline constexpr int kQASuiteBlocked = -77;

// Counts passing checks and prints their lines.
class QAChecks {
  public:
    std::int64_t count = 0;
    // Passing: count + 1 and "CHECK PASS <name>". Failing: "CHECK FAIL <name>", then throws
    // PluginError "QA assertion: <name>" with the count unchanged.
    void check(bool pass, const std::string& name);
};

// The suite's test signal: sample i of channel c is sin(i × 0.071 + c × 0.37) × 0.2 + c × 0.001,
// computed in double and rounded once to float. Negative counts stop the process.
AudioClip qaClip(std::int64_t frames, std::int64_t channels, double rate);

// Runs the suite `name` (exact, case-sensitive) and returns its check count, or kQASuiteBlocked.
// `arguments` is the whole command line (the fixture suite looks for "--qa-fixture" in it).
// Throws on a failed check, an error of what a suite drives, a working folder that cannot be made,
// and "Unknown QA suite: <name>".
int qaSuite(const std::string& name, const std::vector<std::string>& arguments);

// The process's whole command line as given (read from /proc/self/cmdline); empty when unreadable.
std::vector<std::string> processArguments();

} // namespace tq
