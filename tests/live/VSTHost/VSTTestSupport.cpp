#include "VSTTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <cstdlib>

namespace tq::vsttest {

std::string bundle(const std::string& name) {
    return tq::testsupport::vst3FixtureDir() + "/" + name + ".vst3";
}

FixtureLog::FixtureLog(const ScratchFolder& folder) : path_(folder.file("fixture.log")) {
    setenv("TQ_FIXTURE_LOG", path_.c_str(), 1);
}

FixtureLog::~FixtureLog() {
    unsetenv("TQ_FIXTURE_LOG");
}

std::vector<std::string> FixtureLog::lines() const {
    return testsupport::readLines(path_);
}

int FixtureLog::count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines()) {
        n += l == line ? 1 : 0;
    }
    return n;
}

ProgramResult runProgram(const std::vector<std::string>& arguments) {
    auto result = testsupport::runProcess(arguments, testsupport::ErrorStream::merged);
    return {result.exitCode, std::move(result.output)};
}

} // namespace tq::vsttest
