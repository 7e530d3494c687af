#pragma once
// The tests' hostile LV2 plug-ins (hostile/HostilePlugins.cpp), one bundle per kind in the build's
// lv2-hostile folder.
#include "tests/support/TestPaths.hpp"

#include <string>

namespace tq::testing {

inline std::string hostileBundle(const std::string& kind) {
    return tq::testsupport::buildDir() + "/lv2-hostile/" + kind + ".lv2";
}

inline std::string hostileURI(const std::string& kind) {
    return "urn:brindlewick:test:hostile:" + kind;
}

} // namespace tq::testing
