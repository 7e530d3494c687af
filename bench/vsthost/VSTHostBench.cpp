// Ten minutes of stereo at 48 kHz (32-bit float WAV, about 230 MB) through the pass-through test
// effect: the helper's render operation alone, the whole renderVST3 call (WAV out, helper, WAV
// back in), and sox copying the same file, the yardstick (the render should take at most twice
// as long). Needs the test effect TqProbe (built with the tests).
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/VST3Render.hpp"
#include "tests/support/TestPaths.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace tq;

namespace {

const char* const probeClass = "7451E040000000010000000200000003";
const std::string probeBundle = tq::testsupport::hostFixtureDir() + "/TqProbe.vst3";

struct Material {
    ScratchFolder scratch;
    AudioClip clip;
    std::string input = scratch.file("input.wav");
    std::string state = scratch.file("state");
    std::vector<VSTCatalogEntry> catalogue;
    std::string folder = std::filesystem::path(probeBundle).parent_path().string();

    Material() {
        const size_t frames = 600 * 48000;
        std::vector<Samples> channels(2, reservedSamples(frames));
        uint32_t seed = 1;
        for (Samples& channel : channels) {
            channel.resize(frames);
            for (float& sample : channel) {
                seed = seed * 1664525u + 1013904223u;
                sample = float(int32_t(seed)) * (0.5f / 2147483648.0f);
            }
        }
        clip = AudioClip::fromSamples(std::move(channels), 48000);
        const std::vector<uint8_t> wav = clip.wav(true);
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
        setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 1);
        setenv("TQ_VST3_PATH", folder.c_str(), 1);
        runAudioTool(tq::testsupport::binDir() + "/TonquillVSTHost",
                     {"state", probeBundle, probeClass, state}, 30);
        catalogue = {{probeBundle, {"Probe Effect", probeClass, std::nullopt, std::nullopt}}};
    }
};

Material& material() {
    static Material m;
    return m;
}

void BM_SoxCopy(benchmark::State& state) {
    Material& m = material();
    for (auto _ : state) {
        runAudioTool("/usr/bin/sox", {m.input, m.scratch.file("sox.wav")}, 600);
    }
}

void BM_HelperRender(benchmark::State& state) {
    Material& m = material();
    for (auto _ : state) {
        runAudioTool(tq::testsupport::binDir() + "/TonquillVSTHost",
                     {"render", probeBundle, probeClass, m.state, m.input, m.scratch.file("helper.wav")},
                     600);
    }
}

void BM_RenderVST3(benchmark::State& state) {
    Material& m = material();
    std::ifstream stateFile(m.state, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(stateFile)), std::istreambuf_iterator<char>());
    const VST3Descriptor slot{probeBundle, probeClass, "Probe Effect", Bytes(bytes.begin(), bytes.end())};
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderVST3(slot, m.clip, m.catalogue));
    }
}

} // namespace

BENCHMARK(BM_SoxCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HelperRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RenderVST3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
