// The legacy suites: another built-in self-test run inside the QA protocol. Its own lines come
// first; when it returns, one closing check passes and the suite counts 1.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/qa/QASuites.hpp"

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
    // The core, advanced and effects self-tests are not part of this build yet: their names stay
    // unknown to the runner rather than pass without running.
    return {
        legacy("legacy-core", {}),
        legacy("legacy-advanced", {}),
        legacy("legacy-effects", {}),
        legacy("legacy-spatial", spatialSelfTest),
        legacy("legacy-spectrum", [] { liveSpectrumSelfTest(true); }),
        legacy("legacy-live", [] { liveRackSelfTest(true); }),
    };
}

} // namespace tq
