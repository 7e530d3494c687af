// Support shared by the test suites and benchmarks: private scratch folders, child processes run
// without a shell, whole-file reads and writes, and a private X server for editor windows.
// Header-only, so that any suite can include it without linking anything more.
#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tq::testsupport {

// The whole file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's lines (none for a missing file).
inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Replaces a file with these bytes.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Makes a private folder (mkdtemp, mode 0700) named `prefix` plus six random characters under
// $TQ_TEST_SCRATCH, else the system's temporary folder; throws std::runtime_error when it cannot.
// The address space this process has mapped now, in bytes (from /proc/self/statm; 0 when it
// cannot be read): what an address-space limit for a test is set above.
inline std::uint64_t mappedBytes() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return std::uint64_t(pages) * std::uint64_t(::sysconf(_SC_PAGE_SIZE));
}

inline std::string makeScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("TQ_TEST_SCRATCH");
    std::string pattern =
        (base && *base ? std::string(base) : std::filesystem::temp_directory_path().string()) + "/" + prefix +
        "XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Such a folder, removed with everything in it when the object goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix = "tq-test.") : path_(makeScratchFolder(prefix)) {}
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

namespace detail {

// argv for posix_spawn: pointers into `command`, which must outlive the call.
inline std::vector<char*> argumentVector(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

inline void waitFor(pid_t pid, int& status, rusage* usage = nullptr) {
    while (wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
    }
}

} // namespace detail

// Where a child's standard error goes: its own log, or the same one as standard output (in the
// order written).
enum class ErrorStream { separate, merged };

struct ProcessResult {
    int exitCode = -1;  // -1 when it could not start or ended by a signal
    int signal = 0;     // the signal that ended it, else 0
    std::string output; // standard output (and error, when merged)
    std::string error;  // standard error, when separate
};

// Starts a program (looked up in PATH when the name has no slash) with standard input from
// /dev/null and its output to logs in `logFolder`; returns at once. -1 when it cannot start.
inline pid_t startProcess(const std::vector<std::string>& command, const std::string& logFolder,
                          ErrorStream errors = ErrorStream::separate) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = logFolder + "/.stdout", err = logFolder + "/.stderr";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errors == ErrorStream::merged)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = detail::argumentVector(command);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for such a process and reads its logs (removing them).
inline ProcessResult waitProcess(pid_t pid, const std::string& logFolder) {
    ProcessResult result;
    if (pid > 0) {
        int status = 0;
        detail::waitFor(pid, status);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    result.output = readFile(logFolder + "/.stdout");
    result.error = readFile(logFolder + "/.stderr");
    std::error_code ignored;
    std::filesystem::remove(logFolder + "/.stdout", ignored);
    std::filesystem::remove(logFolder + "/.stderr", ignored);
    return result;
}

// Both at once, with the logs in a scratch folder of their own.
inline ProcessResult runProcess(const std::vector<std::string>& command,
                                ErrorStream errors = ErrorStream::separate) {
    ScratchFolder logs("tq-process.");
    return waitProcess(startProcess(command, logs.path(), errors), logs.path());
}

// Whether a quietly run child's standard error is thrown away or left on the caller's.
enum class ErrorOutput { discarded, shown };

// Runs a program with standard input and output on /dev/null. Returns the exit status (-1 when it
// could not start or ended by a signal) and, given `cpuSeconds`, adds the child's CPU time (user +
// system) to it: on a shared machine that is steadier than wall time.
inline int runQuietly(const std::vector<std::string>& command, double* cpuSeconds = nullptr,
                      ErrorOutput errors = ErrorOutput::discarded) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errors == ErrorOutput::discarded)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = detail::argumentVector(command);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    detail::waitFor(pid, status, &usage);
    if (cpuSeconds)
        *cpuSeconds += double(usage.ru_utime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec) +
                       double(usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_stime.tv_usec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a private X server and waits for it.
inline void stopVirtualDisplay(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

// Starts Xvfb, which names the display it took on a pipe (-displayfd): no guessing. Points
// DISPLAY at it and returns its process id, or -1 when no server came up.
inline pid_t startVirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const std::vector<std::string> command = {
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv = detail::argumentVector(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t server = -1;
    const int rc = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string display;
    char c = 0;
    while (rc == 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    if (rc != 0) return -1;
    if (display.empty()) {
        stopVirtualDisplay(server);
        return -1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return server;
}

// Kibibytes of a /proc/self/status field ("VmRSS", "VmHWM"); 0 when it is not there.
inline double processStatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    return 0;
}

// Resets the kernel's peak resident memory (VmHWM) to what the process holds now, so a benchmark
// reads the peak of the work that follows.
inline void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A valid FLAC stream header whose STREAMINFO states `seconds` of 16-bit stereo at 48 kHz (block
// sizes 4096, frame sizes and MD5 unknown), with no frame after it.
inline std::string flacStreamHeader(int seconds) {
    std::string bytes = "fLaC";
    bytes += '\x80'; // the last metadata block, STREAMINFO
    bytes += std::string("\x00\x00\x22", 3);
    bytes += std::string("\x10\x00\x10\x00", 4);
    bytes += std::string(6, '\0');
    const uint64_t packed = (uint64_t(48000) << 44) | (uint64_t(2 - 1) << 41) | (uint64_t(16 - 1) << 36) |
                            uint64_t(48000 * seconds);
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += char((packed >> shift) & 0xFF);
    bytes += std::string(16, '\0');
    return bytes;
}

} // namespace tq::testsupport
