#include "main/plugins/AudioTool.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace tq {

namespace {

// The log's tail becomes the error message; helpers end their messages with a line feed.
constexpr off_t kLogTailBytes = 1800;

std::string temporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

[[noreturn]] void throwSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// The last bytes of the log, read from the end so that a chatty helper's huge log is never read
// whole. Unreadable means empty.
std::string logTail(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        off_t start = std::max<off_t>(0, info.st_size - kLogTailBytes);
        bytes.resize(size_t(info.st_size - start));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, start + off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    // The cut may fall inside a multi-byte character: invalid sequences become U+FFFD.
    return QString::fromUtf8(QByteArray(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

} // namespace

namespace {

// Inside every scratch folder: a lock its process holds (flock) for as long as the folder is its
// own, so that another copy of the program can tell a folder of a running copy (held) from one left
// behind by a copy that was killed (nobody holds it: the system let go of the lock with the process).
constexpr const char* kOwnerLock = "owner.lock";

std::string newFolderName() {
    return "Tonquill-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// The held lock of each scratch folder of this process, by folder path. Never destroyed: a plug-in
// instance let go of on its own thread may remove its folder while the process is ending.
std::mutex heldLocksMutex;
std::map<std::string, int>& heldLocks() {
    static auto* locks = new std::map<std::string, int>;
    return *locks;
}

void letGoOfFolder(const std::string& path) {
    std::lock_guard<std::mutex> guard(heldLocksMutex);
    auto& locks = heldLocks();
    if (auto found = locks.find(path); found != locks.end()) {
        ::close(found->second);
        locks.erase(found);
    }
}

const std::regex& scratchName() {
    static const std::regex pattern("Tonquill-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return pattern;
}

// Whether a running copy of the program holds the folder's lock (this one included). A folder
// without one was not made by a copy that locks its folders, so nobody running holds it either.
bool ownedByRunningCopy(int folder) {
    const int fd = ::openat(folder, kOwnerLock, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

std::string scratchDirectory() {
    std::string parent = temporaryDirectory();
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    // A random UUID name and an exclusive mkdir with mode 0700 give what mkdtemp gives (a fresh,
    // private, unguessable folder) while keeping the folder's documented name. It is made under a
    // hidden name and renamed once its lock is held, so a sweep never sees it unlocked.
    for (int attempt = 0;; ++attempt) {
        const std::string name = newFolderName();
        const std::string path = parent + "/" + name;
        const std::string staging = parent + "/." + name;
        if (::mkdir(staging.c_str(), 0700) != 0) {
            if (errno != EEXIST || attempt >= 16)
                throwSystemError(errno, "Could not create the folder " + path);
            continue;
        }
        const int fd =
            ::open((staging + "/" + kOwnerLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        int error = fd < 0 ? errno : 0;
        if (!error && ::flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
        if (!error && ::rename(staging.c_str(), path.c_str()) != 0) error = errno;
        if (error) {
            if (fd >= 0) ::close(fd);
            std::filesystem::remove_all(staging, ignored);
            throwSystemError(error, "Could not create the folder " + path);
        }
        std::lock_guard<std::mutex> guard(heldLocksMutex);
        heldLocks()[path] = fd;
        return path;
    }
}

int sweepAbandonedScratchFolders() {
    const std::string parent = temporaryDirectory();
    DIR* folder = ::opendir(parent.c_str());
    if (!folder) return 0;
    int removed = 0;
    std::vector<std::string> abandoned;
    const int parentFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // A folder being made carries a hidden name until its lock is held: never taken (one left
        // by a copy killed in that instant holds nothing but its empty lock file).
        if (!std::regex_match(name, scratchName())) continue;
        struct stat info {};
        if (::fstatat(parentFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (!ownedByRunningCopy(fd)) abandoned.push_back(parent + "/" + name);
        ::close(fd);
    }
    ::closedir(folder);
    for (const std::string& path : abandoned) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (!error) ++removed;
    }
    return removed;
}

ScratchFolder::ScratchFolder() : path_(scratchDirectory()) {}

ScratchFolder::ScratchFolder(std::string path) : path_(std::move(path)) {}

void removeScratchDirectory(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    letGoOfFolder(path);
}

ScratchFolder::~ScratchFolder() {
    removeScratchDirectory(path_);
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
    if (this != &other) {
        ScratchFolder old(std::move(*this));
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

std::string ScratchFolder::release() {
    return std::exchange(path_, {});
}

std::string bundledTool(const std::string& name) {
    const auto missing = [] {
        return pluginError("A bundled audio component is missing. Reinstall Lorvane Brindlewick.");
    };
    // A helper's name never walks out of the helpers' folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) throw missing();
    std::string folder;
    if (const char* override = std::getenv("TQ_TOOL_DIR"); override && *override) {
        folder = override;
    } else {
        std::error_code error;
        auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) throw missing();
        folder = self.parent_path().string();
    }
    std::string path = folder + "/" + name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        throw missing();
    return path;
}

int startHelperProcess(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::string& log) {
    // Everything the child uses is made before it exists: between vfork and exec it makes system
    // calls only.
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(tool);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throwSystemError(errno, "Could not start " + tool);
    const pid_t parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A program that ended before the signal was set is not outlived.
        int error = ::getppid() == parent ? 0 : ESRCH;
        const int in = error ? -1 : ::open("/dev/null", O_RDONLY);
        const int out = in < 0 ? -1 : ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!error && (in < 0 || out < 0)) error = errno;
        if (!error && (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)) error = errno;
        if (!error) {
            if (in > 2) ::close(in);
            if (out > 2) ::close(out);
            ::execve(tool.c_str(), argv.data(), environ);
            error = errno;
        }
        // The exec failed: the parent learns why through the pipe (closed unwritten by an exec).
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    const int spawnError = pid < 0 ? errno : 0;
    ::close(report[1]);
    int childError = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (spawnError) throwSystemError(spawnError, "Could not start " + tool);
    if (got == ssize_t(sizeof childError)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throwSystemError(childError, "Could not start " + tool);
    }
    return pid;
}

void runAudioTool(const std::string& tool, const std::vector<std::string>& arguments, double timeout) {
    ScratchFolder own;
    const std::string log = own.file("log");
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throwSystemError(errno, "Could not create " + log);
    ::close(fd);

    QStringList list;
    list.reserve(qsizetype(arguments.size()));
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);

    QProcess process;
    // The helper ends with the program: a program killed mid-export leaves no encoder running on
    // into its folder. The signal is sent when the thread that started the child ends, and this
    // thread waits for the child. A parent that ended before the signal was set is not waited for.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
    process.setProgram(QString::fromStdString(tool));
    process.setArguments(list);
    // A helper waiting on input would otherwise read the application's own standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QString::fromStdString(log), QIODevice::Truncate);
    process.start();
    if (!process.waitForStarted(-1)) {
        throw std::runtime_error("Could not start " + tool + ": " + process.errorString().toStdString());
    }

    using Clock = std::chrono::steady_clock;
    // NaN and negative time-outs end at once; absurdly long ones are capped to stay representable.
    double seconds = std::isnan(timeout) ? 0.0 : std::clamp(timeout, 0.0, 1e7);
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    bool finished = false;
    for (;;) {
        if (process.state() == QProcess::NotRunning) {
            finished = true;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        // The end of a child is noticed within 20 ms.
        if (process.waitForFinished(int(std::min<long long>(left, 20)))) {
            finished = true;
            break;
        }
    }

    if (!finished) {
        process.terminate();
        if (!process.waitForFinished(150)) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw pluginError("The audio tool timed out. No output was committed.");
    }

    // A child ended by a signal has failed, whatever status it would have reported; its "status"
    // is then the signal's number.
    const bool crashed = process.exitStatus() == QProcess::CrashExit;
    const int status = process.exitCode();
    if (!crashed && status == 0) return;
    std::string message = logTail(log);
    if (message.empty())
        message = "The plug-in or encoder stopped unexpectedly (" + std::to_string(status) + ").";
    // The helpers write their outputs into scratch folders beside this one: a temporary directory
    // that is full or read-only is named after the helper's own line, which stays as it is.
    if (const std::string cause = folderWriteProblem(temporaryDirectory()); !cause.empty()) {
        if (message.back() != '\n') message += ' ';
        message += cause;
    }
    throw pluginError(message);
}

} // namespace tq
