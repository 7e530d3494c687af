// Reading a 10-minute stereo 48 kHz 24-bit WAV and the same audio as FLAC with AudioClip::read,
// against FFmpeg decoding the file to 32-bit float into /dev/null. The fixtures are made by sox and
// flac in a scratch folder at start. Counters: the clip's size and the process's peak resident
// memory after the read, both in MiB (the target: about the clip plus one block).
#include "main/audio/clip/AudioClip.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace tq;

namespace {

bool run(const std::vector<std::string>& args) {
    return testsupport::runQuietly(args, nullptr, testsupport::ErrorOutput::shown) == 0;
}

struct Fixtures {
    Fixtures() {
        wav = folder.file("stereo-48000-s24-600s.wav");
        flac = folder.file("stereo-48000-s24-600s.flac");
        if (!run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", wav, "synth", "600", "pinknoise", "sine",
                  "440", "gain", "-6"}) ||
            !run({"flac", "-s", "-f", wav, "-o", flac}))
            std::abort();
    }
    testsupport::ScratchFolder folder{"tq-read-bench."};
    std::string wav, flac;
};

const Fixtures& fixtures() {
    static Fixtures made;
    return made;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void readClip(benchmark::State& state, const std::string& file) {
    double clipMiB = 0;
    for (auto _ : state) {
        AudioClip clip = AudioClip::read(file);
        clipMiB = double(clip.frames()) * double(clip.channelCount()) * 4 / 1048576;
        benchmark::DoNotOptimize(clip.channels.data());
    }
    state.counters["clipMiB"] = clipMiB;
    state.counters["peakRssMiB"] = peakMiB();
}

void ffmpegDecode(benchmark::State& state, const std::string& file) {
    for (auto _ : state)
        if (!run({"ffmpeg", "-v", "error", "-nostdin", "-i", file, "-f", "f32le", "-"}))
            state.SkipWithError("ffmpeg");
}

void readWav(benchmark::State& state) {
    readClip(state, fixtures().wav);
}
void readFlac(benchmark::State& state) {
    readClip(state, fixtures().flac);
}
void ffmpegWav(benchmark::State& state) {
    ffmpegDecode(state, fixtures().wav);
}
void ffmpegFlac(benchmark::State& state) {
    ffmpegDecode(state, fixtures().flac);
}

} // namespace

BENCHMARK(readWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readFlac)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegFlac)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
