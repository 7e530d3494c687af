#include "bench/encoders/EncoderBenchmark.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sndfile.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace tq::bench {

namespace {

class Scratch {
  public:
    Scratch() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tq-encoder-bench.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

Scratch& scratch() {
    static Scratch folder;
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

// Returns the exit status (-1 when it could not run or died by a signal) and adds the child's
// CPU time (user + system) to `cpuSeconds`: on a shared machine that is steadier than wall time.
int runQuietly(const std::vector<std::string>& command, double& cpuSeconds) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    cpuSeconds += double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec) +
                  double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

const std::string& tenMinuteStereo() {
    static const std::string path = [] {
        const std::string p = scratch().path + "/noisy-partials-48000-stereo-16bit-600s.wav";
        writeInput(p);
        return p;
    }();
    return path;
}

std::string scratchPath(const std::string& name) {
    return scratch().path + "/" + name;
}

std::string helperPath(const std::string& name) {
    return std::string(TQ_BIN_DIR) + "/" + name;
}

void timeCommand(benchmark::State& state, std::vector<std::string> command, const std::string& outputName) {
    const std::string out = scratchPath(outputName);
    for (auto& argument : command) {
        if (argument == "{in}") argument = tenMinuteStereo();
        if (argument == "{out}") argument = out;
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (runQuietly(command, cpuSeconds) != 0) {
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
