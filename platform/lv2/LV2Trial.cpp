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
#include <thread>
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

// Never destroyed: a reaper thread may still use it while the process exits.
Running& running() {
    static Running* state = new Running;
    return *state;
}

bool isProgram(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Whether the process `pid` (a child) has ended or ends within two seconds.
bool endsSoon(pid_t pid) {
    for (int wait = 0; wait < 400; ++wait) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid == pid)
            return true;
        ::usleep(5000);
    }
    return false;
}

// One helper for the bundles from `from` on; it is killed and reaped on every way out.
class Helper {
  public:
    Helper(const std::string& program, const std::vector<std::string>& folders, std::size_t from,
           const std::vector<std::string>& skipped) {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) {
            failure_ = std::string("a pipe could not be made: ") + std::strerror(errno) + ".";
            return;
        }
        std::vector<std::string> arguments = {program, std::to_string(::getpid())};
        for (const std::string& uri : skipped) {
            arguments.push_back("--skip");
            arguments.push_back(uri);
        }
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
                const int error =
                    ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
                if (error != 0) {
                    pid_ = -1;
                    failure_ =
                        "the trial helper could not be started: " + std::string(std::strerror(error)) + ".";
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
        if (!endsSoon(pid_)) {
            // Stuck in the kernel (a read of a stalled network file system): it ends when that
            // returns, and is reaped then, off this thread, so that the trial goes on meanwhile.
            std::thread([pid = pid_] {
                siginfo_t info{};
                while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
                }
                std::lock_guard lock(running().mutex);
                running().children.erase(pid);
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            pid_ = -1;
            status_ = SIGKILL; // as a wait status: ended by that signal
            return status_;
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

    // Reaps a helper that closed its output (it ended, or is about to); its status. It is given a
    // moment to end by itself, so that how it ended is its own and not the kill.
    int reap() {
        for (int wait = 0; pid_ > 0 && wait < 50; ++wait) {
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid == pid_)
                break;
            ::usleep(2000);
        }
        return end();
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = 0;
    std::string failure_;
};

// How the helper that was reading a bundle's description ended.
std::string endOf(int status) {
    if (WIFSIGNALED(status))
        return "reading its description ended a trial load with signal " + std::to_string(WTERMSIG(status)) +
               " (" + ::strsignal(WTERMSIG(status)) + ").";
    return "reading its description ended a trial load with status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ".";
}

std::string secondsText(double seconds) {
    const int whole = std::max(1, int(seconds));
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

std::string memoryText() {
    return "needs more than " + std::to_string(lv2trial::kTrialMemoryGB) + " GB.";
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

void lv2Trial(const std::string& helper, const std::vector<std::string>& folders,
              const LV2TrialLimits& limits, const std::function<void(std::size_t, LV2TrialVerdict)>& each) {
    const auto after = [](double seconds) {
        return Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    const auto ceiling = after(limits.totalSeconds);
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
    // What is known of the bundle under way, across the helpers that tried it.
    LV2TrialVerdict partial;
    std::vector<std::string> skipped;
    const auto finish = [&](LV2TrialVerdict verdict) {
        if (verdict.problem) {
            verdict.plugins.clear();
            verdict.refused.clear();
        }
        partial = {};
        skipped.clear();
        each(next++, std::move(verdict));
    };
    while (next < folders.size()) {
        if (lv2TrialsEnded()) return;
        if (Clock::now() >= ceiling)
            return unanswered("it was not tried within the trial's " + secondsText(limits.totalSeconds) +
                              "; it is tried at the next look.");
        Helper child(helper, folders, next, skipped);
        if (!child.started()) return unanswered("it could not be tried: " + child.failure());
        const std::size_t from = next;
        // The plug-in under way (its URI and name), and whether a memory request failed since.
        std::optional<std::pair<std::string, std::string>> current;
        bool memory = false;
        bool overdue = false;
        bool outOfTurn = false;
        // Nothing ran in this helper before the step under way: a crash is that step's own.
        bool fresh = true;
        // A fresh helper reads a description first, also when it goes on inside a bundle.
        auto deadline = after(limits.descriptionSeconds);
        bool describing = true;
        std::string pending;
        bool closed = false;
        while (!closed && next < folders.size()) {
            const auto now = Clock::now();
            if (now >= ceiling) {
                child.end();
                return unanswered("it was not tried within the trial's " + secondsText(limits.totalSeconds) +
                                  "; it is tried at the next look.");
            }
            if (now >= deadline) {
                child.end();
                overdue = true;
                break;
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, ceiling) - now).count();
            pollfd wait{child.fd(), POLLIN, 0};
            const int ready = ::poll(&wait, 1, int(std::clamp<long long>(left, 1, 60000)));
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
                    outOfTurn = closed = true;
                    break;
                }
                const std::string& kind = fields[0];
                if (kind == "S" && fields.size() == 4) {
                    current.emplace(fields[2], fields[3]);
                    describing = false;
                    memory = false;
                    deadline = after(limits.stepSeconds);
                } else if (kind == "M" && fields.size() == 2) {
                    memory = true;
                } else if (kind == "X" && fields.size() == 5) {
                    describing = false;
                    fresh = false;
                    partial.refused.push_back({fields[2], fields[3], fields[4]});
                    skipped.push_back(fields[2]);
                    current.reset();
                    deadline = after(limits.stepSeconds);
                } else if (kind == "P" && fields.size() == 9) {
                    LV2TrialPlugin plugin;
                    plugin.uri = fields[2];
                    plugin.name = fields[3];
                    plugin.author = fields[4];
                    plugin.classes = lv2trial::items(fields[5]);
                    plugin.audioInputs = std::max(0, toInt(fields[6]));
                    plugin.audioOutputs = std::max(0, toInt(fields[7]));
                    plugin.requiredFeatures = lv2trial::items(fields[8]);
                    skipped.push_back(plugin.uri);
                    current.reset();
                    describing = false;
                    fresh = false;
                    deadline = after(limits.stepSeconds);
                    if (plugin.audioInputs <= lv2trial::kMaxAudioPorts &&
                        plugin.audioOutputs <= lv2trial::kMaxAudioPorts)
                        partial.plugins.push_back(std::move(plugin));
                } else if (kind == "B" && fields.size() == 4) {
                    LV2TrialVerdict verdict = std::move(partial);
                    verdict.answered = true;
                    verdict.problem.reset();
                    if (!fields[2].empty()) verdict.problem = fields[2];
                    verdict.files = lv2trial::items(fields[3]);
                    if (lv2TrialsEnded()) return;
                    finish(std::move(verdict));
                    current.reset();
                    memory = false;
                    describing = true;
                    fresh = false;
                    deadline = after(limits.descriptionSeconds);
                } else {
                    outOfTurn = closed = true;
                    break;
                }
            }
            pending.erase(0, start);
        }
        if (next >= folders.size()) return;
        // The helper ended, was ended, or spoke out of turn before the bundle under way was
        // through; how decides what that bundle is told.
        const int status = child.reap();
        if (lv2TrialsEnded()) return;
        LV2TrialVerdict verdict = partial;
        if (overdue) {
            const std::string reason =
                "did not answer within " +
                secondsText(describing ? limits.descriptionSeconds : limits.stepSeconds) + ".";
            if (current) {
                // Only that plug-in: a fresh helper goes on with the rest of its bundle.
                partial.refused.push_back({current->first, current->second, reason});
                skipped.push_back(current->first);
                continue;
            }
            verdict.problem = "it " + reason;
            finish(std::move(verdict));
            continue;
        }
        const bool killed =
            !outOfTurn && WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGTERM);
        if (outOfTurn || killed) {
            // Nothing of the bundle's own: no verdict to keep, it is tried again at the next look.
            verdict.answered = false;
            verdict.problem =
                outOfTurn
                    ? std::string("its trial load answered out of turn; it is tried again at the next look.")
                    : "its trial load was ended from outside (signal " + std::to_string(WTERMSIG(status)) +
                          "); it is tried again at the next look.";
            finish(std::move(verdict));
            continue;
        }
        // What ran before in the same helper (a plug-in's thread, the memory it kept) may have
        // brought this end about: the step is tried again first in a fresh helper, and only an
        // end there is its own.
        if (!fresh) continue;
        if (current) {
            const std::string reason =
                memory ? memoryText()
                : WIFSIGNALED(status)
                    ? std::string("crashed when started.")
                    : "ended its trial with status " +
                          std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ".";
            partial.refused.push_back({current->first, current->second, reason});
            skipped.push_back(current->first);
            continue;
        }
        verdict.problem = memory ? "it " + memoryText() : endOf(status);
        finish(std::move(verdict));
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
