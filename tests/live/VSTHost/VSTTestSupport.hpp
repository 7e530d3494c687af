// Shared by the VST3 suites: where the fixture bundles are, a private scratch folder, the
// fixtures' call log, and running a checker program (no shell) to read its output.
#pragma once

#include "tests/support/TestSupport.hpp"

#include <string>
#include <vector>

namespace tq::vsttest {

// NAME.vst3 under the build's fixture folder.
std::string bundle(const std::string& name);

// A mkdtemp folder (0700) removed with everything in it when the object goes.
class ScratchFolder : public testsupport::ScratchFolder {
  public:
    ScratchFolder() : testsupport::ScratchFolder("vst.") {}
};

// Points TQ_FIXTURE_LOG at a fresh file for the life of the object; lines() reads it back.
class FixtureLog {
  public:
    explicit FixtureLog(const ScratchFolder& folder);
    ~FixtureLog();
    std::vector<std::string> lines() const;
    int count(const std::string& line) const;

  private:
    std::string path_;
};

struct ProgramResult {
    int status = -1;    // exit status, or -1 after a signal
    std::string output; // standard output and error together
};
ProgramResult runProgram(const std::vector<std::string>& arguments);

using testsupport::readFile;
using testsupport::writeFile;

} // namespace tq::vsttest
