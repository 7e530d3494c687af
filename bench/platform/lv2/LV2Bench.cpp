// Ten minutes of stereo through one LV2 plug-in (mda Overdrive): the offline renderer, the unit's
// own block loop alone, and lv2apply (Debian's lilv-utils) on the same audio as a WAV file.
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/PluginRender.hpp"
#include "platform/lv2/LV2Unit.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>

namespace {

const std::string kPlugin = "http://drobilla.net/plugins/mda/Overdrive";
constexpr double kRate = 44100;
constexpr std::size_t kFrames = std::size_t(600 * kRate);

const tq::AudioClip& tenMinutes() {
    static const tq::AudioClip clip = [] {
        tq::Samples left(kFrames), right(kFrames);
        for (std::size_t i = 0; i < kFrames; ++i) {
            left[i] = float(0.4 * std::sin(2 * M_PI * 220 * double(i) / kRate));
            right[i] = float(0.3 * std::sin(2 * M_PI * 330 * double(i) / kRate));
        }
        return tq::AudioClip::fromSamples({std::move(left), std::move(right)}, kRate);
    }();
    return clip;
}

void BM_RenderAudioUnit(benchmark::State& state) {
    auto unit = tq::LV2Unit::instantiate(kPlugin);
    if (!unit) return state.SkipWithError("mda Overdrive is not installed");
    const tq::AudioClip& clip = tenMinutes();
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::renderAudioUnit(clip, *unit));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrames));
}
BENCHMARK(BM_RenderAudioUnit)->Unit(benchmark::kMillisecond)->Iterations(3);

class SilenceInput final : public tq::UnitInput {
  public:
    void pull(float* const* channels, std::uint32_t frames) override {
        std::fill_n(channels[0], frames, 0.1f);
        std::fill_n(channels[1], frames, -0.1f);
    }
};

// The plug-in's own cost: the unit's render loop without the clip copy-out.
void BM_LV2UnitBlocks(benchmark::State& state) {
    auto unit = tq::LV2Unit::instantiate(kPlugin);
    if (!unit) return state.SkipWithError("mda Overdrive is not installed");
    unit->setFormat(kRate, 2);
    std::vector<float> left(4096), right(4096);
    float* rows[2] = {left.data(), right.data()};
    SilenceInput input;
    for (auto _ : state) {
        for (std::size_t done = 0; done < kFrames; done += 4096) {
            std::uint32_t produced = 0;
            unit->render(std::uint32_t(std::min<std::size_t>(4096, kFrames - done)), rows, input, produced);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrames));
}
BENCHMARK(BM_LV2UnitBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// lv2apply reads and writes the file and runs the plug-in one frame per call.
void BM_Lv2apply(benchmark::State& state) {
    tq::ScratchFolder scratch;
    const std::string input = scratch.file("stereo-44100-10min.wav"), output = scratch.file("out.wav");
    {
        const auto bytes = tenMinutes().wav(true);
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    for (auto _ : state)
        tq::runAudioTool("/usr/bin/lv2apply", {"-i", input, "-o", output, kPlugin}, 600);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrames));
}
BENCHMARK(BM_Lv2apply)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
