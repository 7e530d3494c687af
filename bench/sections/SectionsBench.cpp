// The section arrangement at its limits: 600 s of stereo 48 kHz laid out of four sources in 1000
// sections, every join crossfaded. Each case measures its own side and its reference in one run:
// render against one memset and one memcpy of the output; the main-thread part of an edit (copy,
// edit, prune, validate, remap) against one finiteness scan of the sources; saving and opening a
// project holding it against python3's plistlib; and the memory a hundred edits add.
#include "main/documents/Project.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Four stereo sources of 8,000,000 frames (64,000,000 samples of the 67,108,864 allowed) and 1000
// sections of 29,039 frames taken from them in turn, so every join is crossfaded (240 samples) and
// the arrangement lasts 28,799,240 frames, just under 600 s.
// `shaped` adds the gains and fades; without them the render's samples are the sources' but for
// the crossfades, which keeps the project file under its 512 MB limit.
SectionTimeline arrangement(bool shaped) {
    SectionTimeline t;
    std::vector<Uuid> ids;
    for (int s = 0; s < 4; ++s) {
        std::vector<Samples> channels(2, Samples(8000000));
        for (size_t k = 0; k < 2; ++k)
            for (size_t i = 0; i < channels[k].size(); ++i)
                channels[k][i] =
                    float(std::round(std::sin(0.001 * double(i) * (s + 1) + double(k)) * 16000) / 32768);
        const AudioClip clip = AudioClip::fromSamples(std::move(channels), 48000);
        ids.push_back(Uuid::random());
        t.sources.emplace(ids.back(), SectionSource(clip.channels, clip.rate));
    }
    for (int i = 0; i < 1000; ++i) {
        AudioSection section;
        section.source = ids[size_t(i % 4)];
        section.name = QStringLiteral("Section %1").arg(i);
        section.lower = int64_t(i / 4) * 29039 % (8000000 - 29039);
        section.upper = section.lower + 29039;
        section.gain = shaped && i % 3 == 0 ? -1.5 : 0;
        section.fadeIn = shaped && i % 7 == 0 ? 0.05 : 0;
        t.sections.push_back(std::move(section));
    }
    t.validated();
    return t;
}

const SectionTimeline& limits() {
    static const SectionTimeline timeline = arrangement(true);
    return timeline;
}

void RenderAgainstMemsetAndMemcpy(benchmark::State& state) {
    const SectionTimeline& timeline = limits();
    const size_t frames = size_t(timeline.length());
    double render = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const AudioClip rendered = timeline.render();
        render = seconds(start);
        benchmark::DoNotOptimize(rendered.channels.data());
        // The floor: writing the output once with zeros, then once with the source samples.
        start = Clock::now();
        std::vector<Samples> out(2);
        for (size_t k = 0; k < 2; ++k) {
            out[k] = reservedSamples(frames);
            out[k].resize(frames);
            std::memcpy(out[k].data(), rendered.channel(k).data(), frames * sizeof(float));
        }
        baseline = seconds(start);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["render_s"] = render;
    state.counters["memset_memcpy_s"] = baseline;
    state.counters["ratio"] = render / baseline;
}

void EditAgainstFinitenessScan(benchmark::State& state) {
    const SectionTimeline& timeline = limits();
    std::vector<Cue> markers;
    for (int i = 0; i < 50; ++i)
        markers.push_back(Cue{Uuid::random(), i * 11.5, QStringLiteral("M"), QString()});
    double edit = 0, scan = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        SectionTimeline next = timeline;
        next.sections[500].upper -= 1000;
        std::swap(next.sections[10], next.sections[900]);
        next.prune();
        next.validated();
        const std::vector<Cue> moved = next.remap(markers, timeline);
        edit = seconds(start);
        benchmark::DoNotOptimize(moved.data());
        // An unremembered check: every sample of every source looked at once.
        start = Clock::now();
        bool finite = true;
        for (const auto& [id, source] : timeline.sources)
            for (const Channel& channel : source.channels())
                for (float sample : *channel)
                    finite &= std::isfinite(sample);
        scan = seconds(start);
        benchmark::DoNotOptimize(finite);
    }
    state.counters["edit_s"] = edit;
    state.counters["scan_s"] = scan;
    state.counters["ratio"] = edit / scan;
}

void SaveAndOpenAgainstPlistlib(benchmark::State& state) {
    const SectionTimeline timeline = arrangement(false);
    testsupport::ScratchFolder folder("tq-bench-sections.");
    Project project;
    project.name = QStringLiteral("bench");
    project.rate = 48000;
    // The audio as opened: one second of the first source.
    const Samples& first = *timeline.sources.begin()->second.channels()[0];
    project.original = {std::make_shared<const Samples>(first.begin(), first.begin() + 48000)};
    project.edited = timeline.render().channels;
    project.sections = timeline;
    const std::string file = folder.file("bench.brdlwk");
    double save = 0, open = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        project.write(file);
        save = seconds(start);
        start = Clock::now();
        const Project read = Project::read(file);
        open = seconds(start);
        if (!read.sections || read.sectionsDropped) state.SkipWithError("the arrangement did not survive");
    }
    const auto python = testsupport::runProcess(
        {"/usr/bin/python3", tq::testsupport::sourceDir() + "/bench/documents/plistlib_project.py", file,
         folder.file("plistlib.brdlwk")});
    const nlohmann::json other = nlohmann::json::parse(python.output.empty() ? "{}" : python.output);
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
    state.counters["save_s"] = save;
    state.counters["open_s"] = open;
    state.counters["plistlib_write_s"] = other.value("write", 0.0);
    state.counters["plistlib_read_s"] = other.value("read", 0.0);
    state.counters["speedup"] = (other.value("write", 0.0) + other.value("read", 0.0)) / (save + open);
}

void HundredEditsCopyNoSamples(benchmark::State& state) {
    const SectionTimeline& timeline = limits();
    double added = 0; // KiB
    bool shared = true;
    for (auto _ : state) {
        const double base = testsupport::processStatusKiB("VmRSS");
        testsupport::resetPeakMemory();
        // Every edit keeps its predecessor alive, as an undo list of timelines does.
        std::vector<SectionTimeline> steps{timeline};
        for (int i = 0; i < 100; ++i) {
            SectionTimeline next = steps.back();
            // At the limit of 1000 sections already: trims, moves and gains, no splits.
            next.sections[size_t(i)].upper -= 100;
            std::swap(next.sections[size_t(i)], next.sections[size_t(999 - i)]);
            next.sections[size_t(i) * 3].gain = -3;
            next.prune();
            next.validated();
            steps.push_back(std::move(next));
        }
        added = testsupport::processStatusKiB("VmHWM") - base;
        // Every step still holds the very buffers of the first.
        for (const auto& [id, source] : steps.back().sources)
            shared = shared && source.channels() == timeline.sources.at(id).channels();
        benchmark::DoNotOptimize(steps.data());
    }
    state.counters["buffers_shared"] = shared ? 1 : 0;
    std::uint64_t sources = 0;
    for (const auto& [id, source] : timeline.sources)
        sources += source.sampleCount() * 4;
    state.counters["added_MB"] = added * 1024 / 1e6;
    state.counters["sources_MB"] = double(sources) / 1e6;
}

BENCHMARK(RenderAgainstMemsetAndMemcpy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EditAgainstFinitenessScan)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(HundredEditsCopyNoSamples)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAndOpenAgainstPlistlib)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
