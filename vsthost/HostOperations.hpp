#pragma once
// The operations of the VST3 host helper. Each one runs on the main thread after the common
// start (bundle loaded; for all but scan, class loaded and state restored) and throws
// tq::vst::VSTFailure with the one-line message the helper prints before it exits with 1.
#include "live/VSTHost/Plugin.hpp"

#include <string>

namespace tq::host {

// Lists the bundle's audio effect classes as a JSON array written atomically to outputPath.
// No class is instantiated: only the module entry and its factory run. A factory of more than
// 1024 classes is refused.
void scanPlugin(vst::Plugin& plugin, const std::string& outputPath);

// Pushes one audio file (mono or stereo, at most 600 s) through the effect offline and writes
// the result, aligned with the input for the effect's latency, as a 32-bit float file. Anything
// but a regular file is refused before it is read, and so is a chained Ogg stream.
void renderFile(vst::Plugin& plugin, const std::string& inputPath, const std::string& outputPath);

// Shows the effect's editor in a window and keeps the state file current until the window is
// closed or an empty file appears at statePath + ".close". Needs an X11 display.
void runEditor(vst::Plugin& plugin, const std::string& statePath, int& argc, char** argv);

} // namespace tq::host
