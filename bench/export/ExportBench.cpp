// Ten minutes of stereo exported to each format with encodeAudio, against one run of the
// reference command-line tool on the same audio (see NOTES.md).
#include "main/audio/clip/AudioClip.hpp"
#include "main/export/AudioEncode.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSignals.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <random>

namespace {

using tq::AudioExportFormat;

constexpr double kRate = 44100;
constexpr double kSeconds = 600;

// Music-like material: a few tones with a slow tremolo and some noise, peaking below 0 dBFS.
const tq::AudioClip& tenMinutes() {
    static const tq::AudioClip clip = tq::test::musicLike(kRate, kSeconds, 0.05f);
    return clip;
}

struct Folder {
    Folder() {
        ::setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 0);
        // The float source, and a 24-bit and a 16-bit copy for the tools that take no float input.
        tqtest::writeBytes(scratch / "source_f32.wav", tenMinutes().wav(true));
        tqtest::runTool({"sox", (scratch / "source_f32.wav").string(), "-b", "24",
                         (scratch / "source_s24.wav").string()});
        tqtest::runTool({"sox", (scratch / "source_f32.wav").string(), "-b", "16",
                         (scratch / "source_s16.wav").string()});
    }
    tqtest::Scratch scratch;
};

Folder& folder() {
    static Folder shared;
    return shared;
}

void Export(benchmark::State& state) {
    const auto format = AudioExportFormat(state.range(0));
    tq::AudioExportOptions options;
    options.format = format;
    options.bitrate = 256;
    const auto out = folder().scratch / ("export." + std::string(tq::ext(format)));
    for (auto _ : state)
        tq::encodeAudio(tenMinutes(), tq::SpatialFormat::discrete, options, out);
}

// One run of the usual tool for the format, from the closest input it takes.
void Reference(benchmark::State& state) {
    const auto format = AudioExportFormat(state.range(0));
    const auto f32 = (folder().scratch / "source_f32.wav").string();
    const auto s24 = (folder().scratch / "source_s24.wav").string();
    const auto s16 = (folder().scratch / "source_s16.wav").string();
    const auto out = (folder().scratch / ("reference." + std::string(tq::ext(format)))).string();
    const std::vector<std::string> ffmpeg{"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", f32};
    std::vector<std::string> command;
    switch (format) {
    case AudioExportFormat::wav:
        command = ffmpeg, command.insert(command.end(), {"-c:a", "pcm_s24le", out});
        break;
    case AudioExportFormat::aiff:
        command = ffmpeg, command.insert(command.end(), {"-c:a", "pcm_s24be", out});
        break;
    case AudioExportFormat::caf:
        command = ffmpeg, command.insert(command.end(), {"-c:a", "pcm_s24le", out});
        break;
    case AudioExportFormat::flac:
        command = {"flac", "--silent", "-f", "-o", out, s24};
        break;
    case AudioExportFormat::alac:
        command = ffmpeg, command.insert(command.end(), {"-c:a", "alac", "-sample_fmt", "s32p", out});
        break;
    case AudioExportFormat::aac:
        command = ffmpeg, command.insert(command.end(), {"-c:a", "aac", "-b:a", "256k", out});
        break;
    case AudioExportFormat::mp3:
        command = {"lame", "--silent", "-q", "2", "-b", "256", s16, out};
        break;
    case AudioExportFormat::opus:
        command = {"opusenc", "--quiet", "--bitrate", "256", f32, out};
        break;
    case AudioExportFormat::ogg:
        command = {"oggenc", "--quiet", "-q", "6", "-o", out, f32};
        break;
    }
    for (auto _ : state) {
        auto result = tqtest::runTool(command);
        if (result.status != 0) state.SkipWithError(result.output.c_str());
    }
    state.SetLabel(command.front());
}

} // namespace

// Each format's export and its reference run back to back, so both sides of a row see the same
// load on a shared machine.
int main(int argc, char** argv) {
    for (AudioExportFormat format : tq::allAudioExportFormats) {
        // "AAC / M4A" → "AAC", "Apple Lossless" → "AppleLossless": names a filter can take.
        std::string name(tq::rawValue(format).substr(0, tq::rawValue(format).find(" /")));
        std::erase(name, ' ');
        using Run = void (*)(benchmark::State&);
        for (auto [side, run] : {std::pair<std::string, Run>{"Export/", Export}, {"Reference/", Reference}})
            benchmark::RegisterBenchmark((side + name).c_str(), run)
                ->Arg(int(format))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
