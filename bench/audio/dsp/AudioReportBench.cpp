// AudioReport of one hour of stereo at 48 kHz, side by side with libebur128 and ffmpeg's ebur128
// filter on the same audio. Run: build/bench/bench_audio_report --benchmark_min_time=1x
#include "main/audio/dsp/AudioReport.hpp"

#include "bench/audio/dsp/BenchAudio.hpp"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kRate = 48000;
constexpr int64_t kFrames = int64_t(3600 * kRate);
constexpr size_t kChunk = 65536;

const tq::AudioClip& hour() {
    static const tq::AudioClip clip(
        {tq::bench::programmeChannel(kFrames, kRate, 1), tq::bench::programmeChannel(kFrames, kRate, 2)},
        kRate);
    return clip;
}

// Interleaves frames [from, from + count) of a stereo clip.
void interleave(const tq::AudioClip& clip, size_t from, size_t count, std::vector<float>& out) {
    out.resize(count * 2);
    const float *l = clip.channel(0).data() + from, *r = clip.channel(1).data() + from;
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
}

void BM_AudioReport(benchmark::State& state) {
    const tq::AudioClip& clip = hour();
    for (auto _ : state) {
        const tq::AudioReport report = tq::AudioReport::measure(clip);
        benchmark::DoNotOptimize(report.integrated);
        state.counters["LUFS"] = report.integrated.value_or(-999);
    }
}
BENCHMARK(BM_AudioReport)->Unit(benchmark::kMillisecond)->UseRealTime();

// libebur128 takes interleaved frames; ours are planar, so interleaving in chunks is part of the
// cost a caller of libebur128 would pay.
void BM_Libebur128(benchmark::State& state) {
    const tq::AudioClip& clip = hour();
    std::vector<float> buffer;
    for (auto _ : state) {
        ebur128_state* st = ebur128_init(2, unsigned(kRate), EBUR128_MODE_I);
        for (size_t from = 0; from < size_t(kFrames); from += kChunk) {
            const size_t count = std::min(kChunk, size_t(kFrames) - from);
            interleave(clip, from, count, buffer);
            ebur128_add_frames_float(st, buffer.data(), count);
        }
        double loudness = 0;
        ebur128_loudness_global(st, &loudness);
        ebur128_destroy(&st);
        state.counters["LUFS"] = loudness;
    }
}
BENCHMARK(BM_Libebur128)->Unit(benchmark::kMillisecond)->UseRealTime();

// ffmpeg reads the same audio as raw interleaved floats from a pipe (no shell).
void BM_FfmpegEbur128(benchmark::State& state) {
    const tq::AudioClip& clip = hour();
    std::vector<float> buffer;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        std::vector<std::string> args = {"ffmpeg", "-loglevel", "error", "-nostats", "-f", "f32le",
                                         "-ar",    "48000",     "-ac",   "2",        "-i", "pipe:0",
                                         "-af",    "ebur128",   "-f",    "null",     "-"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[0]);
        if (spawned != 0) {
            close(pipeFds[1]);
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        for (size_t from = 0; from < size_t(kFrames); from += kChunk) {
            const size_t count = std::min(kChunk, size_t(kFrames) - from);
            interleave(clip, from, count, buffer);
            const char* bytes = reinterpret_cast<const char*>(buffer.data());
            size_t left = buffer.size() * sizeof(float);
            while (left > 0) {
                const ssize_t written = write(pipeFds[1], bytes, left);
                if (written <= 0) break;
                bytes += written;
                left -= size_t(written);
            }
        }
        close(pipeFds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FfmpegEbur128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
