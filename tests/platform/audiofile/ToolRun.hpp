#pragma once
// Test support of the audio file suites over the shared one: a scratch folder removed on every
// path out, and third-party tools (sox, ffmpeg, flac, lame, sndfile-info, ffprobe) run without a
// shell.
#include "tests/support/TestSupport.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tqtest {

class Scratch : public tq::testsupport::ScratchFolder {
  public:
    Scratch() : ScratchFolder("tq-audiofile."), dir(path()) {}
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
    std::filesystem::path dir;
};

struct ToolResult {
    int status = -1;    // exit code, or -1 when the tool could not start or died by a signal
    std::string output; // standard output and error together
};

// Runs argv[0] found on PATH with standard input from /dev/null.
inline ToolResult runTool(const std::vector<std::string>& args) {
    auto result = tq::testsupport::runProcess(args, tq::testsupport::ErrorStream::merged);
    return {result.exitCode, std::move(result.output)};
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    const std::string bytes = tq::testsupport::readFile(file.string());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    tq::testsupport::writeFile(file.string(), std::string(bytes.begin(), bytes.end()));
}

// FFmpeg's own float decode of a file: one vector per channel (empty on failure). `decoder`
// names the decoder to use instead of FFmpeg's choice.
inline std::vector<std::vector<float>> ffmpegDecode(const std::filesystem::path& file, int channels,
                                                    const std::filesystem::path& scratchDir,
                                                    const std::string& decoder = {}) {
    const auto raw = scratchDir / (file.filename().string() + ".f32");
    std::vector<std::string> args{"ffmpeg", "-v", "error", "-nostdin", "-y"};
    if (!decoder.empty()) args.insert(args.end(), {"-c:a", decoder});
    args.insert(args.end(), {"-i", file.string(), "-f", "f32le", "-c:a", "pcm_f32le", raw.string()});
    auto result = runTool(args);
    if (result.status != 0) return {};
    auto bytes = readBytes(raw);
    const size_t frames = bytes.size() / 4 / size_t(channels);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(frames));
    const float* samples = reinterpret_cast<const float*>(bytes.data());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < size_t(channels); ++c)
            out[c][i] = samples[i * size_t(channels) + c];
    return out;
}

// ffprobe's view of the first audio stream and the container, as key=value pairs.
inline std::map<std::string, std::string> probeAudio(const std::filesystem::path& file) {
    auto result =
        runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                 "stream=codec_name,sample_rate,channels,bits_per_sample,bits_per_raw_sample,sample_fmt:"
                 "format=format_name,duration",
                 "-of", "default=nw=1", file.string()});
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start < result.output.size()) {
        size_t end = result.output.find('\n', start);
        if (end == std::string::npos) end = result.output.size();
        const std::string line = result.output.substr(start, end - start);
        if (auto eq = line.find('='); eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return fields;
}

} // namespace tqtest
