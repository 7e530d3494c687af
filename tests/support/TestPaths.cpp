// The one test object compiled with the build's folders (tests/support/CMakeLists.txt names the
// build and source folders; the others lie in the build folder).
#include "tests/support/TestPaths.hpp"

namespace tq::testsupport {

const std::string& buildDir() {
    static const std::string folder = TQ_BUILD_DIR;
    return folder;
}

const std::string& sourceDir() {
    static const std::string folder = TQ_SOURCE_DIR;
    return folder;
}

const std::string& binDir() {
    static const std::string folder = buildDir() + "/bin";
    return folder;
}

const std::string& reviewDir() {
    static const std::string folder = buildDir() + "/review";
    return folder;
}

const std::string& vst3FixtureDir() {
    static const std::string folder = buildDir() + "/vst3-fixtures";
    return folder;
}

const std::string& hostFixtureDir() {
    static const std::string folder = buildDir() + "/vst3-host-fixtures";
    return folder;
}

const std::string& lv2FixtureDir() {
    static const std::string folder = buildDir() + "/lv2-fixtures";
    return folder;
}

} // namespace tq::testsupport
