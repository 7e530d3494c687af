// Project save and open against python3's plistlib writing and reading the same file: 10 minutes
// of stereo 48 kHz read from a 16-bit WAV, and 2 minutes of float noise (every sample distinct).
// Counters: seconds of each side, the file's size, and the memory each needs above the audio.
#include "main/documents/Project.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <span>

namespace {

using namespace tq;
using namespace tq::testsupport;

// Resident and peak resident bytes of this process.
std::uint64_t statusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
    return 0;
}

// Peak memory from here on starts at the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

AudioClip sourceAudio(bool noise, const ScratchFolder& folder) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    const size_t frames = size_t(48000) * (noise ? 120 : 600);
    std::vector<Samples> channels(2, Samples(frames));
    for (auto& channel : channels)
        for (float& sample : channel)
            sample =
                noise ? uniform(random) : std::sin(float(&sample - channel.data()) * 0.01f) * uniform(random);
    AudioClip clip = AudioClip::fromSamples(std::move(channels), 48000);
    if (noise) return clip;
    // The music case goes through a 16-bit WAV, as a user's file would.
    const std::string wav = folder.file("source.wav");
    clip.writeWav(wav, false);
    return AudioClip::read(wav);
}

void ProjectSaveAndOpen(benchmark::State& state) {
    const bool noise = state.range(0) == 1;
    ScratchFolder folder("tq-bench-project.");
    const AudioClip audio = sourceAudio(noise, folder);
    Project project;
    project.name = QStringLiteral("bench");
    project.rate = audio.rate;
    project.original = audio.channels;
    project.edited = audio.channels;
    const std::string file = folder.file("bench.brdlwk");
    double save = 0, open = 0;
    std::uint64_t saveExtra = 0, openExtra = 0;
    for (auto _ : state) {
        const std::uint64_t base = statusBytes("VmRSS:");
        resetPeak();
        auto start = std::chrono::steady_clock::now();
        project.write(file);
        save = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        saveExtra = statusBytes("VmHWM:") - base;
        resetPeak();
        start = std::chrono::steady_clock::now();
        const Project read = Project::read(file);
        open = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        openExtra = statusBytes("VmHWM:") - base;
        benchmark::DoNotOptimize(read.edited.size());
    }
    const ProcessResult python = runProcess({"python3", sourceDir() + "/bench/documents/plistlib_project.py",
                                             file, folder.file("plistlib.brdlwk")});
    const nlohmann::json other = nlohmann::json::parse(python.output.empty() ? "{}" : python.output);
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["save_s"] = save;
    state.counters["open_s"] = open;
    state.counters["save_extra_MB"] = double(saveExtra) / 1e6;
    state.counters["open_extra_MB"] = double(openExtra) / 1e6;
    state.counters["plistlib_write_s"] = other.value("write", 0.0);
    state.counters["plistlib_read_s"] = other.value("read", 0.0);
    state.counters["plistlib_peak_MB"] = other.value("peak", 0.0) / 1e6;
    state.counters["speedup"] = (other.value("write", 0.0) + other.value("read", 0.0)) / (save + open);
}

BENCHMARK(ProjectSaveAndOpen)->Arg(0)->Arg(1)->ArgNames({"noise"})->Iterations(1)->Unit(benchmark::kSecond);

// Opening alone, side by side in one run: the whole file read into memory and decoded there (how
// opening worked before), against Project::read, which decodes from the file by positioned reads.
// Memory is the peak above the resident size before opening, less what opening a 2-second project
// takes; `audio_MB` is what the opened project holds (original and edited).
void ProjectOpen(benchmark::State& state) {
    const bool noise = state.range(0) == 1;
    ScratchFolder folder("tq-bench-project-open.");
    auto saved = [&](const AudioClip& audio, const std::string& name) {
        Project project;
        project.name = QStringLiteral("bench");
        project.rate = audio.rate;
        project.original = audio.channels;
        project.edited = audio.channels;
        const std::string file = folder.file(name);
        project.write(file);
        return file;
    };
    const std::string file = saved(sourceAudio(noise, folder), "bench.brdlwk");
    const std::string tiny =
        saved(AudioClip::fromSamples({Samples(96000, 0.25f), Samples(96000, -0.25f)}, 48000), "tiny.brdlwk");
    auto measure = [](const std::function<void()>& open, double& seconds) {
        const std::uint64_t base = statusBytes("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        open();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return statusBytes("VmHWM:") - base;
    };
    double tinySeconds = 0, wholeSeconds = 0, readSeconds = 0;
    std::uint64_t tinyExtra = 0, wholeExtra = 0, readExtra = 0, audio = 0;
    for (auto _ : state) {
        tinyExtra =
            measure([&] { benchmark::DoNotOptimize(Project::read(tiny).edited.size()); }, tinySeconds);
        wholeExtra = measure(
            [&] {
                const std::string bytes = readFile(file);
                const Project project = Project::decode(
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
                benchmark::DoNotOptimize(project.edited.size());
            },
            wholeSeconds);
        readExtra = measure(
            [&] {
                const Project project = Project::read(file);
                audio = 0;
                for (const auto* channels : {&project.original, &project.edited})
                    for (const Channel& channel : *channels)
                        audio += channel->size() * sizeof(float);
            },
            readSeconds);
    }
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["audio_MB"] = double(audio) / 1e6;
    state.counters["whole_open_s"] = wholeSeconds;
    state.counters["read_open_s"] = readSeconds;
    state.counters["time_ratio"] = readSeconds / wholeSeconds;
    state.counters["whole_extra_MB"] = double(wholeExtra - tinyExtra) / 1e6;
    state.counters["read_extra_MB"] = double(readExtra - tinyExtra) / 1e6;
    state.counters["read_extra_per_audio"] = double(readExtra - tinyExtra) / double(audio);
}

BENCHMARK(ProjectOpen)->Arg(0)->Arg(1)->ArgNames({"noise"})->Iterations(1)->Unit(benchmark::kSecond);

// Seconds `argv` takes as a child process, run through the shell-free runner.
double processSeconds(const std::vector<std::string>& argv) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error(argv.front() + " failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A ten-minute stereo document with three effects, unedited (its edited audio is its original),
// whose samples lie on a grid of 2^-20 (about two million distinct values, as a 24-bit or
// processed source gives). Saving is set against `cp` of the saved file followed by `sync` (a save
// ends with an fsync), opening against `cat` of it to /dev/null, both from the page cache; the
// ratios are ours over theirs. A second save with edited channels equal to the original but held in
// buffers of their own checks that equal content is found and written once too.
void ProjectAgainstCopy(benchmark::State& state) {
    ScratchFolder folder("tq-bench-project-copy.");
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    const std::size_t frames = std::size_t(48000) * 600;
    std::vector<Samples> channels(2, Samples(frames));
    for (auto& channel : channels)
        for (std::size_t i = 0; i < frames; ++i)
            channel[i] = std::round(0.8f * std::sin(float(i) * 0.003f) * uniform(random) * 1048576.0f) / 1048576.0f;
    const AudioClip audio = AudioClip::fromSamples(std::move(channels), 48000);
    Project project;
    project.name = QStringLiteral("bench");
    project.rate = audio.rate;
    project.original = audio.channels;
    project.edited = audio.channels;
    project.rack = std::vector<RackEffect>{RackEffect(EffectKind::compressor), RackEffect(EffectKind::delay),
                                           RackEffect(EffectKind::parametric)};
    const std::string file = folder.file("bench.brdlwk");
    // Each figure is the median of several rounds: on a shared or virtual machine one round in a
    // few takes several times as long (fresh memory, other work), whichever side it falls on.
    constexpr int rounds = 5;
    std::vector<double> saves, opens, copies, cats, equalSaves;
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            project.write(file);
            saves.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            start = std::chrono::steady_clock::now();
            const Project read = Project::read(file);
            opens.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            benchmark::DoNotOptimize(read.edited.size());
            const std::string copied = folder.file("copy.brdlwk");
            copies.push_back(processSeconds({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", file, copied}));
            std::filesystem::remove(copied);
            processSeconds({"sh", "-c", "cat \"$0\" > /dev/null", file}); // into the page cache
            cats.push_back(processSeconds({"sh", "-c", "cat \"$0\" > /dev/null", file}));
            Project equal = project;
            equal.edited.clear();
            for (const Channel& channel : project.original)
                equal.edited.push_back(std::make_shared<const Samples>(*channel));
            start = std::chrono::steady_clock::now();
            equal.write(folder.file("equal.brdlwk"));
            equalSaves.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const double save = median(saves), open = median(opens), copy = median(copies), cat = median(cats);
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["equal_file_MB"] = double(std::filesystem::file_size(folder.file("equal.brdlwk"))) / 1e6;
    state.counters["save_s"] = save;
    state.counters["equal_save_s"] = median(equalSaves);
    state.counters["open_s"] = open;
    state.counters["cp_sync_s"] = copy;
    state.counters["cat_s"] = cat;
    state.counters["save_per_cp"] = save / copy;
    state.counters["open_per_cat"] = open / cat;
    state.counters["slowest_save_per_cp"] = *std::max_element(saves.begin(), saves.end()) / copy;
    state.counters["slowest_open_per_cat"] = *std::max_element(opens.begin(), opens.end()) / cat;
}

BENCHMARK(ProjectAgainstCopy)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
