// Whole-file noise reduction and impulse cleaning beside the command-line tools that do the same
// job (see NOTES.md): our `denoised` against `sox noisered` and `ffmpeg -af afftdn`, and Impulse
// Clean's Apply (`spikesRemoved`) against `ffmpeg -af adeclick`, on one minute of stereo at 48 kHz
// with a few clicks. The tools read and write float WAV files, so each has a floor: the same
// command copying the file without the filter. Our side works on the document in memory and reports
// its peak memory above the document (`extraPeakMiB`, `overDocument`); the tools report their peak
// resident memory (`peakMiB`).
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>
#include <sstream>

namespace {

using namespace tq;

struct Files {
    testsupport::ScratchFolder folder{"tq-restoration-bench."};
    AudioClip document;
    AudioClip noise;
    std::string wav, noiseWav, profile;

    Files() {
        document = test::musicLike(48000, 60, 0.02f);
        std::vector<Samples> clicked;
        for (const Channel& channel : document.channels) {
            clicked.push_back(*channel);
            for (size_t at = 4001; at < clicked.back().size(); at += 9973)
                clicked.back()[at] = 0.9f;
        }
        document = AudioClip::fromSamples(std::move(clicked), 48000);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> hiss(-0.02f, 0.02f);
        std::vector<Samples> stretch(2, Samples(48000));
        for (Samples& channel : stretch)
            for (float& sample : channel)
                sample = hiss(random);
        noise = AudioClip::fromSamples(std::move(stretch), 48000);
        wav = folder.file("document.wav");
        noiseWav = folder.file("noise.wav");
        profile = folder.file("noise.prof");
        document.writeWav(wav, true);
        noise.writeWav(noiseWav, true);
        if (testsupport::runQuietly({"sox", noiseWav, "-n", "noiseprof", profile}) != 0)
            throw std::runtime_error("sox could not learn the noise profile");
    }
    double documentMiB() const { return double(document.frames()) * 2 * sizeof(float) / (1024.0 * 1024.0); }
};

Files& files() {
    static Files shared;
    return shared;
}

// Runs a command under /usr/bin/time; its wall time goes to the benchmark, its peak memory to a
// counter.
void runTool(benchmark::State& state, std::vector<std::string> command) {
    command.insert(command.begin(), {"/usr/bin/time", "-f", "%e %M"});
    double peakKiB = 0;
    for (auto _ : state) {
        const testsupport::ProcessResult run = testsupport::runProcess(command);
        std::istringstream last(run.error.substr(run.error.rfind('\n', run.error.size() - 2) + 1));
        double seconds = 0;
        if (run.exitCode != 0 || !(last >> seconds >> peakKiB)) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peakMiB"] = peakKiB / 1024;
}

// Our side: the work timed in memory, with its peak above what the process held before.
template <typename Work> void runOurs(benchmark::State& state, Work&& work) {
    double extraKiB = 0;
    for (auto _ : state) {
        // What the previous run freed goes back to the system, so this run's peak counts in full.
        malloc_trim(0);
        testsupport::resetPeakMemory();
        const double before = testsupport::processStatusKiB("VmRSS");
        benchmark::DoNotOptimize(work());
        extraKiB = std::max(extraKiB, testsupport::processStatusKiB("VmHWM") - before);
    }
    state.counters["extraPeakMiB"] = extraKiB / 1024;
    state.counters["overDocument"] = extraKiB / 1024 / files().documentMiB();
}

void ReduceNoise(benchmark::State& state) {
    const NoisePrint print = noisePrint(files().noise);
    runOurs(state, [&] { return denoised(files().document, print, 12, 1); });
}

void ImpulseCleanApply(benchmark::State& state) {
    runOurs(state, [&] { return spikesRemoved(files().document, std::nullopt, 50); });
}

void SoxCopy(benchmark::State& state) {
    runTool(state, {"sox", files().wav, "-e", "floating-point", files().folder.file("sox.wav")});
}

void SoxNoisered(benchmark::State& state) {
    runTool(state, {"sox", files().wav, "-e", "floating-point", files().folder.file("sox.wav"), "noisered",
                    files().profile, "0.21"});
}

void FfmpegCopy(benchmark::State& state) {
    runTool(state, {"ffmpeg", "-v", "error", "-y", "-i", files().wav, "-c:a", "pcm_f32le",
                    files().folder.file("ffmpeg.wav")});
}

void FfmpegAfftdn(benchmark::State& state) {
    runTool(state, {"ffmpeg", "-v", "error", "-y", "-i", files().wav, "-af", "afftdn=nr=12", "-c:a",
                    "pcm_f32le", files().folder.file("ffmpeg.wav")});
}

void FfmpegAdeclick(benchmark::State& state) {
    runTool(state, {"ffmpeg", "-v", "error", "-y", "-i", files().wav, "-af", "adeclick", "-c:a", "pcm_f32le",
                    files().folder.file("ffmpeg.wav")});
}

BENCHMARK(ReduceNoise)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SoxCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SoxNoisered)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FfmpegCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FfmpegAfftdn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ImpulseCleanApply)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FfmpegAdeclick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
