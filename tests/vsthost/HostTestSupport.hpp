// Shared by the host helper suites: fixture bundles, environment guards, files, the state file
// of the gain effects, and running the helper through the application's runner.
#pragma once

#include "main/plugins/AudioTool.hpp"
#include "tests/support/TestSupport.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tq::hosttest {

inline constexpr const char* kGainClass = "7451E001000000010000000200000003";
inline constexpr const char* kLatencyClass = "7451E002000000010000000200000003";
inline constexpr const char* kNaNClass = "7451E007000000010000000200000003";
inline constexpr const char* kEditorClass = "7451E008000000010000000200000003";
inline constexpr const char* kProbeClass = "7451E040000000010000000200000003";

// NAME.vst3 among the shared test effects, and the probe bundle.
std::string fixture(const std::string& name);
std::string probeBundle();
std::string helperPath();

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class EnvGuard {
  public:
    EnvGuard(std::string name, const std::optional<std::string>& value);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// Lines of a fixture log (missing file: none).
using testsupport::readLines;
// Copies a folder tree (bundles into a private VST3 folder).
void copyTree(const std::string& from, const std::string& to);

// Runs the helper with these arguments; the message of a failed run ("" on success).
std::string runHelper(const std::vector<std::string>& arguments, double timeout = 60);

// A state file of the gain fixtures whose gain parameter is `normalised` (0.5 is -6 dB).
std::string gainState(double normalised);
// The gain read back from such a state file's component data.
double stateGain(const std::string& bytes);

} // namespace tq::hosttest
