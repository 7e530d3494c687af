// Reading a 10-minute and a 60-minute stereo 44.1 kHz 16-bit FLAC file with AudioClip::read, against
// FFmpeg decoding the same file to 32-bit float into /dev/null (its decoder on as many threads as it
// takes). The files are made by sox in a scratch folder at start. Alternate the two in one run:
//   bench_flac_read --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// `readFlacInOrder` reads the same file on one thread, block by block through the reader, as the
// import read it before. Counters: the clip's size in MiB and the threads the read had.
#include "main/audio/clip/AudioClip.hpp"
#include "platform/audiofile/AudioFileReader.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tq;

namespace {

bool run(const std::vector<std::string>& args) {
    return testsupport::runQuietly(args, nullptr, testsupport::ErrorOutput::shown) == 0;
}

// The FLAC file of `minutes` minutes, made once.
const std::string& flacOf(int minutes) {
    static testsupport::ScratchFolder folder{"tq-flac-bench."};
    static std::map<int, std::string> made;
    auto found = made.find(minutes);
    if (found != made.end()) return found->second;
    const std::string file = folder.file("stereo-44100-s16-" + std::to_string(minutes) + "min.flac");
    if (!run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", std::to_string(minutes * 60),
              "pinknoise", "sine", "440", "gain", "-6"}))
        std::abort();
    return made.emplace(minutes, file).first->second;
}

void readFlac(benchmark::State& state) {
    const std::string& file = flacOf(int(state.range(0)));
    double clipMiB = 0;
    for (auto _ : state) {
        AudioClip clip = AudioClip::read(file);
        clipMiB = double(clip.frames()) * double(clip.channelCount()) * 4 / 1048576;
        benchmark::DoNotOptimize(clip.channels.data());
    }
    state.counters["clipMiB"] = clipMiB;
    state.counters["threads"] = double(std::clamp(std::thread::hardware_concurrency(), 3u, 17u) - 1);
}

void readFlacInOrder(benchmark::State& state) {
    const std::string& file = flacOf(int(state.range(0)));
    for (auto _ : state) {
        auto reader = AudioFileReader::open(file);
        std::vector<Samples> channels;
        for (int c = 0; c < reader->channels(); ++c)
            channels.push_back(reservedSamples(size_t(reader->frames())));
        std::vector<float> block(size_t(65536) * size_t(reader->channels()));
        std::vector<float*> targets;
        for (int c = 0; c < reader->channels(); ++c)
            targets.push_back(block.data() + size_t(c) * 65536);
        while (int64_t got = reader->read(targets.data(), 65536))
            for (size_t c = 0; c < channels.size(); ++c)
                channels[c].insert(channels[c].end(), targets[c], targets[c] + got);
        benchmark::DoNotOptimize(channels.data());
    }
}

void ffmpegFlac(benchmark::State& state) {
    const std::string& file = flacOf(int(state.range(0)));
    for (auto _ : state)
        if (!run({"ffmpeg", "-v", "error", "-nostdin", "-i", file, "-f", "f32le", "-"}))
            state.SkipWithError("ffmpeg");
}

} // namespace

BENCHMARK(readFlac)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(readFlacInOrder)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ffmpegFlac)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
