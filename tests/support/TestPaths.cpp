// The one test object compiled with the build's folders (tests/support/CMakeLists.txt names them).
#include "tests/support/TestPaths.hpp"

namespace tq::testsupport {

const std::string& buildDir() {
    static const std::string folder = TQ_BUILD_DIR;
    return folder;
}

const std::string& binDir() {
    static const std::string folder = TQ_BIN_DIR;
    return folder;
}

const std::string& sourceDir() {
    static const std::string folder = TQ_SOURCE_DIR;
    return folder;
}

const std::string& reviewDir() {
    static const std::string folder = TQ_REVIEW_DIR;
    return folder;
}

const std::string& vst3FixtureDir() {
    static const std::string folder = TQ_VST3_FIXTURE_DIR;
    return folder;
}

const std::string& hostFixtureDir() {
    static const std::string folder = TQ_HOST_FIXTURE_DIR;
    return folder;
}

const std::string& lv2FixtureDir() {
    static const std::string folder = TQ_LV2_FIXTURES;
    return folder;
}

} // namespace tq::testsupport
