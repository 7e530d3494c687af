#include "platform/lv2/LV2Trial.hpp"

#include "platform/lv2/trial/LV2TrialRecords.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace tq {

namespace {

using Clock = std::chrono::steady_clock;

// The helpers under way, so that the quit can end them.
struct Running {
    std::mutex mutex;
    std::set<pid_t> children;
    bool ended = false;
};

Running& running() {
    static Running state;
    return state;
}

bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// One helper for the bundles from `from` on; it is killed and reaped on every way out.
class Helper {
  public:
    Helper(const std::string& program, const std::vector<std::string>& folders, std::size_t from) {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) {
            failure_ = std::string("a pipe could not be made: ") + std::strerror(errno) + ".";
            return;
        }
        std::vector<std::string> arguments = {program, std::to_string(::getpid())};
        arguments.insert(arguments.end(), folders.begin() + std::ptrdiff_t(from), folders.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Nothing else of this process: its sound server's and display's descriptors stay here.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes, &mask);
        sigfillset(&mask);
        posix_spawnattr_setsigdefault(&attributes, &mask);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        {
            std::lock_guard lock(running().mutex);
            if (running().ended) {
                failure_ = "the program is quitting.";
            } else {
                const int error = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
                if (error != 0) {
                    pid_ = -1;
                    failure_ = "the trial helper could not be started: " + std::string(std::strerror(error)) + ".";
                } else {
                    running().children.insert(pid_);
                }
            }
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);
        if (pid_ > 0)
            fd_ = channel[0];
        else
            ::close(channel[0]);
    }
    ~Helper() { end(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& failure() const { return failure_; }
    int fd() const { return fd_; }

    // Kills and reaps the helper; its status.
    int end() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGKILL);
        // Waited for first and reaped only under the lock, so that the quit never signals an
        // identifier that another process has taken meanwhile.
        siginfo_t info {};
        while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(running().mutex);
            running().children.erase(pid_);
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
        return status_;
    }

    // Reaps a helper that closed its output (it ended, or is about to); its status.
    int reap() { return end(); }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = 0;
    std::string failure_;
};

// How the helper that was working on a bundle ended.
std::string endOf(int status) {
    if (WIFSIGNALED(status))
        return "reading its description ended a trial load with signal " + std::to_string(WTERMSIG(status)) +
               " (" + ::strsignal(WTERMSIG(status)) + ").";
    return "reading its description ended a trial load with status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ".";
}

int toInt(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && value >= 0 && value < (1L << 30) ? int(value) : -1;
}

} // namespace

std::string lv2TrialHelper() {
    const std::string name = "TonquillLV2Trial";
    if (const char* folder = std::getenv("TQ_TOOL_DIR"); folder && *folder) {
        const std::string path = std::string(folder) + "/" + name;
        if (isProgram(path)) return path;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    for (const std::filesystem::path& folder : {self.parent_path(), self.parent_path().parent_path() / "bin"})
        if (isProgram((folder / name).string())) return (folder / name).string();
    return {};
}

void lv2Trial(const std::string& helper, const std::vector<std::string>& folders, double seconds,
              const std::function<void(std::size_t, LV2TrialVerdict)>& each) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::size_t next = 0;
    const auto unanswered = [&](const std::string& why) {
        for (; next < folders.size() && !lv2TrialsEnded(); ++next) {
            LV2TrialVerdict verdict;
            verdict.answered = false;
            verdict.problem = why;
            each(next, std::move(verdict));
        }
    };
    if (helper.empty()) return unanswered("it could not be tried: the trial helper is missing.");
    while (next < folders.size()) {
        if (lv2TrialsEnded()) return;
        Helper child(helper, folders, next);
        if (!child.started()) return unanswered("it could not be tried: " + child.failure());
        const std::size_t from = next;
        std::vector<LV2TrialPlugin> plugins; // of the bundle under way
        std::string pending;
        bool closed = false;
        while (!closed && next < folders.size()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                child.end();
                const int whole = int(seconds);
                return unanswered("it did not answer a trial load within " + std::to_string(whole) +
                                  (whole == 1 ? " second." : " seconds."));
            }
            pollfd wait{child.fd(), POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 60000)));
            // A signal only shortens the wait; the deadline stays.
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) continue;
            // A failure of this side says nothing of the bundle under way.
            if (ready < 0) {
                const std::string why = std::strerror(errno);
                child.end();
                return unanswered("it could not be tried: waiting for the trial helper failed: " + why + ".");
            }
            char chunk[65536];
            const ssize_t got = ::read(child.fd(), chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                closed = true;
                break;
            }
            pending.append(chunk, std::size_t(got));
            std::size_t start = 0;
            for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
                const std::vector<std::string> fields =
                    lv2trial::fields(std::string_view(pending).substr(start, end - start));
                const int index = fields.size() > 1 ? toInt(fields[1]) : -1;
                // Records of any other bundle than the one under way end this helper.
                if (index < 0 || from + std::size_t(index) != next) {
                    closed = true;
                    break;
                }
                if (fields[0] == "P" && fields.size() == 9) {
                    LV2TrialPlugin plugin;
                    plugin.uri = fields[2];
                    plugin.name = fields[3];
                    plugin.author = fields[4];
                    plugin.classes = lv2trial::items(fields[5]);
                    plugin.audioInputs = std::max(0, toInt(fields[6]));
                    plugin.audioOutputs = std::max(0, toInt(fields[7]));
                    plugin.requiredFeatures = lv2trial::items(fields[8]);
                    if (plugin.audioInputs <= lv2trial::kMaxAudioPorts &&
                        plugin.audioOutputs <= lv2trial::kMaxAudioPorts)
                        plugins.push_back(std::move(plugin));
                } else if (fields[0] == "B" && fields.size() == 4) {
                    LV2TrialVerdict verdict;
                    if (!fields[2].empty()) verdict.problem = fields[2];
                    verdict.files = lv2trial::items(fields[3]);
                    if (!verdict.problem) verdict.plugins = std::move(plugins);
                    plugins.clear();
                    if (lv2TrialsEnded()) return;
                    each(next++, std::move(verdict));
                } else {
                    closed = true;
                    break;
                }
            }
            pending.erase(0, start);
        }
        if (next >= folders.size()) return;
        // The helper ended (or spoke out of turn) before the bundle under way was through: that
        // bundle is refused, and a new helper goes on after it.
        const int status = child.reap();
        if (lv2TrialsEnded()) return;
        LV2TrialVerdict verdict;
        verdict.problem = endOf(status);
        each(next++, std::move(verdict));
    }
}

void lv2EndTrials() {
    std::lock_guard lock(running().mutex);
    running().ended = true;
    for (pid_t child : running().children)
        ::kill(child, SIGKILL);
}

bool lv2TrialsEnded() {
    std::lock_guard lock(running().mutex);
    return running().ended;
}

} // namespace tq
