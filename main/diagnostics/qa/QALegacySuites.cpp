// The legacy suites: another built-in self-test run inside the QA protocol. Its own lines come
// first; when it returns, one closing check passes and the suite counts 1.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "platform/devices/PortAudioSystem.hpp"

namespace tq {

namespace {

QASuiteEntry legacy(const std::string& name, std::function<void()> selfTest) {
    if (!selfTest) return {name, {}};
    return {name, [name, selfTest](QARun& run) {
                selfTest();
                run.checks.check(true, name + "-complete");
                return QAOutcome::completed;
            }};
}

} // namespace

std::vector<QASuiteEntry> qaLegacySuites() {
    // The effects self-test is not part of this build yet: its name stays unknown to the runner
    // rather than pass without running.
    return {
        legacy("legacy-core", selfTest),
        legacy("legacy-advanced", advancedSelfTest),
        legacy("legacy-effects", effectsSelfTest),
        legacy("legacy-spatial", spatialSelfTest),
        // These two play on the output device: the device-free start of the QA mode is lifted for them.
        legacy("legacy-spectrum",
               [] {
                   PortAudioSystem::setDeviceFree(false);
                   liveSpectrumSelfTest(true);
               }),
        legacy("legacy-live",
               [] {
                   PortAudioSystem::setDeviceFree(false);
                   liveRackSelfTest(true);
               }),
    };
}

} // namespace tq
