// The folders of the build that suites and benchmarks reach: the built programs, the sources (for
// fixtures and reference scripts), the review folder for pictures, and the plug-in fixtures.
// Only TestPaths.cpp (tq_test_paths, linked by every suite and benchmark) is compiled with them,
// so every other test object is the same in any checkout folder and a compiler cache shared
// between checkouts serves it.
#pragma once

#include <string>

namespace tq::testsupport {

// The build folder, and its bin/ where every program and helper lands.
const std::string& buildDir();
const std::string& binDir();
// The source tree.
const std::string& sourceDir();
// Where suites save renderings for a person to look at (review/ in the build folder).
const std::string& reviewDir();
// The shared VST3 test effects (tests/live/VSTHost), the host helper's probe effect
// (tests/vsthost) and the tests' LV2 bundle (tests/platform/lv2), each in a folder of its own.
const std::string& vst3FixtureDir();
const std::string& hostFixtureDir();
const std::string& lv2FixtureDir();

} // namespace tq::testsupport
