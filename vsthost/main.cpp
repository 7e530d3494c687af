// TonquillVSTHost: the helper the application starts, once per job, to load a VST3 effect
// outside its own process. Positional arguments only:
//
//   scan   BUNDLE OUTPUT.json
//   state  BUNDLE CLASSID STATE
//   editor BUNDLE CLASSID STATE
//   render BUNDLE CLASSID STATE INPUT OUTPUT
//
// Exit status 0 when the operation completed; 1 after a failure, whose one-line message is the
// last thing written to standard error. Nothing is written to standard output.
#include "live/VSTHost/Plugin.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "vsthost/HostOperations.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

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
