// The QA suite "large-generated" on a large fixture: the program's peak resident memory above its
// idle peak (the same program running the empty-audio suite), against one copy of the samples as
// floats plus the 1024-frame cut. TQ_QA_FIXTURE names a described 24-bit WAV (the large-import
// fixture described by make_qa_fixture.py); without it a fixture of TQ_QA_FIXTURE_SECONDS (60 by
// default) of six channels at 96 kHz is generated in a scratch folder.
#include "bench/diagnostics/ChildPeak.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace ts = tq::testsupport;

namespace {

// The child's peak resident size in MiB and its exit status.
std::pair<double, int> peakOf(const std::vector<std::string>& command) {
    const benchsupport::ChildRun run = benchsupport::runChild(command);
    return {run.peakMB, run.status};
}

void BM_LargeGeneratedPeak(benchmark::State& state) {
    std::unique_ptr<ts::ScratchFolder> scratch;
    std::string fixture;
    if (const char* given = std::getenv("TQ_QA_FIXTURE"); given && *given) {
        fixture = given;
    } else {
        scratch = std::make_unique<ts::ScratchFolder>("tq-qa-bench.");
        fixture = scratch->file("generated-large.wav");
        const char* seconds = std::getenv("TQ_QA_FIXTURE_SECONDS");
        const ts::ProcessResult made =
            ts::runProcess({"/usr/bin/python3", ts::sourceDir() + "/tests/diagnostics/qa/make_qa_fixture.py",
                            "write", fixture, seconds && *seconds ? seconds : "60"});
        if (made.exitCode != 0) {
            state.SkipWithError(("fixture: " + made.error).c_str());
            return;
        }
    }
    const nlohmann::json description = nlohmann::json::parse(ts::readFile(fixture + ".json"));
    const double samplesMB =
        double(description.at("frames").get<std::int64_t>()) * double(description.at("channels").get<std::int64_t>()) * 4 /
        (1024 * 1024);
    const std::string marrowdeck = ts::binDir() + "/Marrowdeck";
    double idle = 0, peak = 0;
    for (auto _ : state) {
        idle = peakOf({marrowdeck, "--qa-case", "empty-audio"}).first;
        const auto [large, status] = peakOf({marrowdeck, "--qa-case", "large-generated", "--qa-fixture", fixture});
        if (status != 0) {
            state.SkipWithError(("large-generated exited " + std::to_string(status)).c_str());
            return;
        }
        peak = large;
    }
    state.counters["samples_MB"] = samplesMB;
    state.counters["idle_MB"] = idle;
    state.counters["extra_MB"] = peak - idle;
    state.counters["extra_over_samples"] = (peak - idle) / samplesMB;
}
BENCHMARK(BM_LargeGeneratedPeak)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
