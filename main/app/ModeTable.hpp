#pragma once
// The command-line contract of the application: a table of modes, each started by one switch.
//
// Rows are tested in table order and the first row that matches decides; where its switch stands on
// the command line does not matter. A switch matches an argument exactly equal to it (no prefixes,
// no "=value" forms). A switch that takes values matches at its first occurrence only, and only
// when enough arguments follow it; those arguments are its values, taken as they stand even when
// they look like switches. A row without `run` is a mode not built yet: it never matches.
//
// A mode prints its own progress and PASS lines on standard output. A thrown error is printed there
// too, in the row's form, and gives exit code 1.
//
// Threads: main thread only (the modes run synchronously on it).
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq {

// How a mode's error is written on standard output (one line each).
enum class ErrorForm {
    Description, // the error's description alone
    Fail,        // "FAIL: " + description
    QaSuite,     // "QA_SUITE " + the suite's name (the row's first value) + " FAIL: " + description
};

struct ModeRow {
    std::string flag;
    // How many arguments follow the switch; they are passed to `run`.
    int valueCount = 0;
    // Standard output is switched to unbuffered before the mode starts, so that progress lines
    // appear at once when the output is piped.
    bool unbuffered = false;
    ErrorForm errorForm = ErrorForm::Description;
    // Runs the mode and returns the process's exit code. Empty while the mode is not built.
    std::function<int(const std::vector<std::string>& values)> run;
};

using ModeTable = std::vector<ModeRow>;

struct ModeMatch {
    const ModeRow* row = nullptr;
    std::vector<std::string> values;
};

// The row that `arguments` (the full argument vector, program path included) selects, if any.
std::optional<ModeMatch> matchMode(const ModeTable& table, const std::vector<std::string>& arguments);

// Runs a matched mode and returns the exit code: the mode's own, or 1 after printing its error on
// `out` in the row's form.
int runMode(const ModeMatch& match, std::FILE* out = stdout);

// The textual description of an error as the modes print it. Errors of the application itself
// (PluginError) read "Error Domain=audio.lorvane.brindlewick Code=1 \"<message>\""; others give
// their what().
std::string errorDescription(const std::exception& error);

// The exit code of a QA suite's run: 77 when the suite reports itself blocked (-77), else 0.
int qaSuiteExitCode(int suiteResult);

// One member of a chain of self-tests. Members that report no errors simply never throw.
struct ChainMember {
    std::string name;
    // Empty while the self-test is not built.
    std::function<void()> run;
};

// Runs the built members in order; the first error ends the chain and is thrown on to the caller.
void runChain(const std::vector<ChainMember>& chain);

// Names the modes of `table` that are built, in table order, joined with ", ".
std::string builtModeList(const ModeTable& table);

// Command-line modes need no display: when neither an X11 nor a Wayland display is given and no Qt
// platform is chosen, the offscreen platform is used. Call before the QApplication is made.
void useOffscreenPlatformWithoutDisplay();

} // namespace tq
