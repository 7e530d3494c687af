#pragma once
// Test support shared by the audio file suites: a scratch folder removed on every path out, and
// third-party tools (sox, ffmpeg, flac, lame, sndfile-info, ffprobe) run without a shell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tqtest {

class Scratch {
  public:
    Scratch() {
        const char* base = std::getenv("TQ_TEST_SCRATCH");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tq-audiofile.XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
    std::filesystem::path dir;
};

struct ToolResult {
    int status = -1;    // exit code, or -1 when the tool could not start or died by a signal
    std::string output; // standard output and error together
};

// Runs argv[0] found on PATH with standard input from /dev/null.
inline ToolResult runTool(const std::vector<std::string>& args) {
    char logName[] = "/tmp/tq-tool-log.XXXXXX";
    int log = mkstemp(logName);
    if (log < 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, 1);
    posix_spawn_file_actions_adddup2(&actions, log, 2);
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ToolResult result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(log);
    std::ifstream in(logName, std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(in), {});
    std::remove(logName);
    return result;
}

inline std::vector<uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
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

} // namespace tqtest
