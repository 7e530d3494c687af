// The compare bench: a build of a 30 s stereo 48 kHz passage through four snapshots ("Clean
// voice", "Multiband master", an mda LV2 delay, the VST3 gain fixture through the host helper),
// from build() to the published renders, beside statistics plus renderRackAudio of the same
// passage and racks called back to back; and the main-thread time of switching the audition to a
// 2,000,000-frame stereo render, beside one copy of its samples. The peak memory a build adds is
// reported (the kernel's peak counter is reset through /proc/self/clear_refs before each run).
//
// Runs in private settings and data folders: the VST3 catalogue the scan writes never reaches the
// user's.
#include "platform/lv2/LV2Unit.hpp"

#include "HostTestSupport.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "main/studio/Studio.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace tq;

std::string& vst3Folder() {
    static std::string folder;
    return folder;
}

std::unique_ptr<Studio> studioWith(const AudioClip& audio) {
    auto studio = std::make_unique<Studio>();
    openOnlyDocument(*studio, QStringLiteral("bench.wav"), audio);
    return studio;
}

// Sleeps in the event loop until the build's worker ends (a polling loop would take a core from
// the renders).
void waitForBuild(ComparisonBench& bench) {
    QEventLoop loop;
    QObject::connect(&bench, &ComparisonBench::workerActiveChanged, &loop, [&] {
        if (!bench.workerActive()) loop.quit();
    });
    if (bench.workerActive()) loop.exec();
}

// The four snapshots' racks.
std::vector<std::vector<RackEffect>> racks() {
    Studio builder;
    builder.timer()->stop();
    std::vector<std::vector<RackEffect>> result;
    builder.preset("Clean voice");
    result.push_back(builder.rack());
    builder.preset("Multiband master");
    result.push_back(builder.rack());
    auto unit = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay");
    RackEffect delay(EffectKind::audioUnit);
    delay.plugin = describeRackUnit(*unit);
    result.push_back({delay});
    const std::string state = hosttest::gainState(0.5);
    RackEffect gain(EffectKind::vst3);
    gain.vst3 = VST3Descriptor{vst3Folder() + "/TqGain.vst3", hosttest::kGainClass, "TqGain",
                               SharedBytes(std::vector<std::uint8_t>(state.begin(), state.end()))};
    result.push_back({gain});
    return result;
}

void BM_BuildFourSnapshots(benchmark::State& state) {
    const AudioClip input = test::musicLike(48000, 40, 0.01f);
    const auto all = racks();
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWith(input);
        ComparisonBench& bench = studio->comparisonBench();
        std::vector<BenchSnapshot> snapshots;
        for (const auto& rack : all) {
            BenchSnapshot snapshot;
            snapshot.name = "bench";
            snapshot.effects = rack;
            snapshots.push_back(snapshot);
        }
        studio->setBench(snapshots);
        bench.setSeconds(30);
        testsupport::resetPeakMemory();
        const double before = testsupport::processStatusKiB("VmRSS");
        state.ResumeTiming();
        bench.build();
        waitForBuild(bench);
        state.PauseTiming();
        extra = testsupport::processStatusKiB("VmHWM") - before;
        if (bench.renders().size() != 5) state.SkipWithError(bench.message().toStdString().c_str());
        studio.reset();
        state.ResumeTiming();
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

void BM_StatisticsAndRenderRackAudio(benchmark::State& state) {
    const AudioClip passage = test::musicLike(48000, 40, 0.01f).trim({0, 30});
    const auto all = racks();
    double extra = 0;
    for (auto _ : state) {
        testsupport::resetPeakMemory();
        const double before = testsupport::processStatusKiB("VmRSS");
        benchmark::DoNotOptimize(BenchAudio::statistics(passage));
        for (const auto& rack : all) {
            RackUnits units;
            for (const RackEffect& slot : rack)
                if (slot.kind == EffectKind::audioUnit) {
                    units[slot.id] = instantiateRackUnit(*slot.plugin);
                    restore(*slot.plugin, *units[slot.id]);
                }
            const AudioClip rendered = renderRackAudio(passage, rack, std::nullopt, 0, units);
            benchmark::DoNotOptimize(BenchAudio::statistics(rendered));
        }
        extra = testsupport::processStatusKiB("VmHWM") - before;
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

// A dry and a bypassed render of 2,000,000 frames (30 s asked of a 96 kHz file).
struct AuditionSetup {
    std::unique_ptr<Studio> studio = studioWith(test::musicLike(96000, 25, 0.01f));
    ComparisonBench* bench = &studio->comparisonBench();
    AuditionSetup() {
        bench->resolveDevice = [] {};
        bench->openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
        BenchSnapshot snapshot;
        snapshot.name = "bypassed";
        snapshot.bypassed = true;
        studio->setBench({snapshot});
        bench->setSeconds(30);
        bench->build();
        waitForBuild(*bench);
    }
};

void BM_AuditionSwitch(benchmark::State& state) {
    AuditionSetup setup;
    ComparisonBench& bench = *setup.bench;
    if (bench.renders().size() != 2 || bench.renders()[0].clip.frames() != 2'000'000) {
        state.SkipWithError("no renders");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bench.stop();
        bench.audition(bench.renders()[0].id);
        state.ResumeTiming();
        bench.audition(bench.renders()[1].id);
    }
}

void BM_CopyOfTheRender(benchmark::State& state) {
    const AudioClip render = test::musicLike(96000, 25, 0.01f).trim({0, 2'000'000.0 / 96000});
    for (auto _ : state) {
        std::vector<Samples> copy;
        for (const Channel& channel : render.channels)
            copy.emplace_back(channel->begin(), channel->end());
        benchmark::DoNotOptimize(copy);
    }
}

BENCHMARK(BM_BuildFourSnapshots)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StatisticsAndRenderRackAudio)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AuditionSwitch)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_CopyOfTheRender)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    testsupport::ScratchFolder home("tq-bench-home.");
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    vst3Folder() = home.path() + "/vst3";
    std::filesystem::create_directories(vst3Folder());
    hosttest::copyTree(hosttest::fixture("TqGain"), vst3Folder() + "/TqGain.vst3");
    setenv("TQ_VST3_PATH", vst3Folder().c_str(), 1);
    setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 1);
    QGuiApplication app(argc, argv);
    if (scanVST3Bundles({}, false).catalogue.size() != 1) {
        std::fprintf(stderr, "the VST3 gain fixture did not scan\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
