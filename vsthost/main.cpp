// TonquillVSTHost: the helper the application starts, once per job, to load a VST3 effect
// outside its own process. Positional arguments only:
//
//   scan   BUNDLE OUTPUT.json
//   state  BUNDLE CLASSID STATE
//   editor BUNDLE CLASSID STATE
//   render BUNDLE CLASSID STATE INPUT OUTPUT
//
// Exit status 0 when the operation completed; 1 after a failure, whose one-line message is the
// last thing written to standard error. Nothing is written to standard output. A plug-in that
// crashes the helper (a fatal signal) leaves "The plug-in crashed (signal N)." as that last line
// before the helper ends by the same signal.
#include "live/VSTHost/Plugin.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "vsthost/HostOperations.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

namespace {

// Async-signal-safe: the line is built in a fixed buffer and written with write(2); then the
// default action ends the helper by the signal, so that its parent sees how it ended.
extern "C" void crashed(int signal) {
    char line[64] = "\nThe plug-in crashed (signal ";
    std::size_t length = std::strlen(line);
    char digits[8];
    int count = 0;
    for (int value = signal; value > 0 && count < 7; value /= 10)
        digits[count++] = char('0' + value % 10);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = ')';
    line[length++] = '.';
    line[length++] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, length);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void reportCrashes() {
    // A plug-in that overflows its stack still gets its line written.
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    sigaltstack(&stack, nullptr);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        struct sigaction action {};
        action.sa_handler = crashed;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        sigaction(signal, &action, nullptr);
    }
}

using tq::vst::VSTFailure;

int run(int& argc, char** argv) {
    if (argc < 4) {
        throw VSTFailure("Invalid host arguments.");
    }
    const std::string operation = argv[1];
    tq::vst::Plugin plugin(argv[2]);
    if (operation == "scan") {
        tq::host::scanPlugin(plugin, argv[3]);
        return 0;
    }
    if (argc == 4) {
        throw VSTFailure("Missing plug-in state.");
    }
    const std::string statePath = argv[4];
    // The class is loaded and its state applied before the operation is even looked at.
    plugin.load(argv[3]);
    plugin.restore(statePath);
    if (operation == "editor") {
        tq::host::runEditor(plugin, statePath, argc, argv);
    } else if (operation == "render" && argc == 7) {
        tq::host::renderFile(plugin, argv[5], argv[6]);
    } else if (operation == "state") {
        plugin.save(statePath);
    } else {
        throw VSTFailure("Unknown host operation.");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    reportCrashes();
    try {
        return run(argc, argv);
    } catch (const std::exception& failure) {
        // The plug-in is already released here: its object lived inside run(). The message is
        // one line, whatever its source put in it.
        std::string message = failure.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    } catch (...) {
        // A plug-in may throw anything; the application still gets its one line.
        std::fprintf(stderr, "The VST3 plug-in failed.\n");
        return 1;
    }
}
