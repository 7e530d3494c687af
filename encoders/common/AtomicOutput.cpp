#include "encoders/common/AtomicOutput.hpp"

#include "encoders/common/FileWrites.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

// Signals from outside, blocked while a temporary file and its registration change together.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// A crash in a codec library (an assertion, a fault) must not leave the temporary file either.
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The temporary file a signal handler must remove; written only while those signals are blocked.
char pendingPath[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;

extern "C" void removePendingAndDie(int signalNumber) {
    if (pendingSet) unlink(pendingPath);
    // Re-raise with the default action so the caller sees the process ended by this signal.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Blocks the interrupt signals for its lifetime, so that the file and its registration change
// together.
class SignalGuard {
  public:
    SignalGuard() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : kInterruptSignals)
            sigaddset(&blocked, s);
        sigprocmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~SignalGuard() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_;
};

void registerPending(const std::string& path) {
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

void clearPending() {
    pendingSet = 0;
}

mode_t ordinaryFileMode(const std::string& path) {
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicOutput::AtomicOutput(std::string path) : path_(std::move(path)) {}

AtomicOutput::~AtomicOutput() {
    discard();
}

void AtomicOutput::removeOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kInterruptSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : kInterruptSignals)
        sigaction(s, &action, nullptr);
    for (int s : kCrashSignals)
        sigaction(s, &action, nullptr);
}

bool AtomicOutput::create(const char* mode) {
    discard();
    if (files::nameOf(path_).empty()) return false;
    // A folder at the path could never be replaced by the file; refuse before any work is done.
    struct stat existing;
    if (stat(path_.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return false;
    // Hidden beside the path, and within the file-name limit whenever the path's own name is.
    std::string pattern = files::temporaryPattern(path_, ".");
    if (pattern.size() >= PATH_MAX) return false;

    SignalGuard guard;
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    registerPending(pattern);
    std::FILE* stream = fdopen(fd, mode);
    if (!stream) {
        close(fd);
        unlink(pattern.c_str());
        clearPending();
        return false;
    }
    temporary_ = pattern;
    stream_ = stream;
    return true;
}

bool AtomicOutput::commit() {
    if (!stream_) return false;
    bool ok = std::fflush(stream_) == 0;
    const int fd = fileno(stream_);
    ok = ok && fchmod(fd, ordinaryFileMode(path_)) == 0;
    ok = ok && fsync(fd) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (!ok) {
        discard();
        return false;
    }
    SignalGuard guard;
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        unlink(temporary_.c_str());
        ok = false;
    }
    clearPending();
    temporary_.clear();
    return ok;
}

void AtomicOutput::discard() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        SignalGuard guard;
        unlink(temporary_.c_str());
        clearPending();
        temporary_.clear();
    }
}

} // namespace tq
