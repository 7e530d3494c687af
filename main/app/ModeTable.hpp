#pragma once
// The command-line contract of the application: a table of modes, each started by one switch.
//
// Rows are tested in table order and the first row that matches decides; where its switch stands on
// the command line does not matter. A switch matches an argument exactly equal to it (no prefixes,
// no "=value" forms). A switch that takes values matches at its first occurrence only, and only
// when enough arguments follow it; those arguments are its values, taken as they stand even when
// they look like switches. A row without `run` is a mode not built yet: it matches like any other
// and reports itself blocked (exit code 77), so a script never reads a pass for a check that did
// not run.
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
    // Runs the mode and returns the process's exit code. Empty while the mode is not built: then
    // the row still matches and the run ends blocked.
    std::function<int(const std::vector<std::string>& values)> run;
};

using ModeTable = std::vector<ModeRow>;

struct ModeMatch {
    const ModeRow* row = nullptr;
    std::vector<std::string> values;
};

// The row that `arguments` (the full argument vector, program path included) selects, if any.
std::optional<ModeMatch> matchMode(const ModeTable& table, const std::vector<std::string>& arguments);

// The exit code of a mode that could not run: blocked rather than passed or failed.
inline constexpr int blockedExitCode = 77;

// Runs a matched mode and returns the exit code: the mode's own, or 1 after printing its error on
// `out` in the row's form. A row not built prints "FAIL: <switch> is not available in this build."
// and returns blockedExitCode.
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

// No command-line mode shows a window, so modes run on the offscreen platform whatever the
// environment names (a stale or unreachable display would abort Qt before the mode runs). Call
// before the QApplication is made.
void useOffscreenPlatform();

// The interactive start keeps the desktop's platform, but with neither an X11 nor a Wayland display
// given and no Qt platform chosen it falls back to the offscreen one rather than abort.
void useOffscreenPlatformWithoutDisplay();

// The interactive start's command line split in two: the leading arguments that are Qt's (the
// program path, then options such as "-style fusion"), and the files to open. The files begin at
// the first argument that is neither an option nor the value of one of Qt's options that take a
// value, or after a "--"; from there on every argument is a file, even one that looks like an
// option, so Qt never reads a file name as its own.
struct InteractiveArguments {
    int qtArgumentCount = 0; // argv[0 .. qtArgumentCount) go to the QApplication
    std::vector<std::string> files;
};
InteractiveArguments splitInteractiveArguments(const std::vector<std::string>& arguments);

} // namespace tq
