#include "bench/encoders/EncoderBenchmark.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sndfile.h>
#include <stdexcept>

namespace tq::bench {

namespace {

const testsupport::ScratchFolder& scratch() {
    static const testsupport::ScratchFolder folder("tq-encoder-bench.");
    return folder;
}

// Music-like rather than a bare tone: three drifting partials and some noise, so that VBR
// modes and psychoacoustics have work to do.
void writeInput(const std::string& path) {
    constexpr int rate = 48000;
    constexpr std::int64_t frames = std::int64_t(rate) * 600;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write the benchmark input");
    std::vector<float> block(2 * 4800);
    std::uint32_t noise = 12345;
    for (std::int64_t start = 0; start < frames; start += 4800) {
        for (int i = 0; i < 4800; ++i) {
            const double t = double(start + i) / rate;
            const double tone = 0.2 * std::sin(2 * M_PI * (220 + 20 * std::sin(0.1 * t)) * t) +
                                0.1 * std::sin(2 * M_PI * (1330 + 200 * std::sin(0.07 * t)) * t) +
                                0.05 * std::sin(2 * M_PI * 5100 * t) * (0.5 + 0.5 * std::sin(0.5 * t));
            for (int c = 0; c < 2; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const double n = 0.03 * (double(noise >> 8) / double(1u << 24) - 0.5);
                block[2 * i + c] = float(tone * (c ? 0.8 : 1.0) + n);
            }
        }
        sf_writef_float(file, block.data(), 4800);
    }
    sf_close(file);
}

} // namespace

const std::string& tenMinuteStereo() {
    static const std::string path = [] {
        const std::string p = scratch().path() + "/noisy-partials-48000-stereo-16bit-600s.wav";
        writeInput(p);
        return p;
    }();
    return path;
}

std::string scratchPath(const std::string& name) {
    return scratch().file(name);
}

std::string helperPath(const std::string& name) {
    return tq::testsupport::binDir() + "/" + name;
}

void timeCommand(benchmark::State& state, std::vector<std::string> command, const std::string& outputName) {
    const std::string out = scratchPath(outputName);
    for (auto& argument : command) {
        if (argument == "{in}") argument = tenMinuteStereo();
        if (argument == "{out}") argument = out;
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (testsupport::runQuietly(command, &cpuSeconds) != 0) {
            state.SkipWithError(("failed: " + command[0]).c_str());
            break;
        }
    }
    state.counters["child_cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
    std::error_code ignored;
    state.counters["output_kB"] = double(std::filesystem::file_size(out, ignored)) / 1000.0;
    std::filesystem::remove(out, ignored);
}

} // namespace tq::bench
