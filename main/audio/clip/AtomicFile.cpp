#include "main/audio/clip/AtomicFile.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tq {

namespace {

constexpr const char* kTemporaryMark = ".tmp-";
// mkstemp's XXXXXX.
constexpr size_t kTemporaryTail = 6;

// A little before this program started (set before main runs, as the library's statics are): the
// file system stamps files with a coarser clock, which can put a file made just after the start a
// tick before it.
const timespec programStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= 2;
    return now;
}();

// A temporary this young may be another running copy's write under way, whatever its start.
constexpr time_t kStaleAge = 10 * 60;

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t processUmask() {
    // umask() can only be read by setting it, which races with other threads: ask the kernel.
    FILE* status = std::fopen("/proc/self/status", "re");
    mode_t mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

// Flushes the finished temporary file and gives it the permissions the target would have had
// from a plain write: those of the file it replaces, else the user's defaults. (The temporary
// file itself is made private by mkstemp.)
void finishFile(const std::string& path, const std::string& target) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat existing {};
    mode_t mode =
        ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~processUmask());
    ::fchmod(fd, mode);
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void removeStaleTemporaries(const std::string& path) {
    const std::string prefix = "." + nameOf(path) + kTemporaryMark;
    DIR* folder = ::opendir(folderOf(path).c_str());
    if (!folder) return;
    const int descriptor = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (name.size() != prefix.size() + kTemporaryTail || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view tail = name.substr(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum((unsigned char)c) != 0; }))
            continue;
        struct stat status {};
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
        if (before(status.st_mtim, programStart) && ::time(nullptr) - status.st_mtim.tv_sec > kStaleAge)
            ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(folder);
}

std::string siblingTemporaryPath(const std::string& path) {
    removeStaleTemporaries(path);
    std::string pattern = folderOf(path) + "/." + nameOf(path) + kTemporaryMark + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        int error = errno;
        throw pluginError("Could not write " + path + ": " + std::strerror(error));
    }
    ::close(fd);
    return std::string(buffer.data());
}

void commitFile(const std::string& from, const std::string& to) {
    finishFile(from, to);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int error = errno;
        ::unlink(from.c_str());
        throw pluginError("Could not write " + to + ": " + std::strerror(error));
    }
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    finishFile(from, to);
    long result = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result == 0) return true;
    int error = errno;
    if (error == EEXIST) return false;
    throw pluginError("Could not write " + to + ": " + std::strerror(error));
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary = siblingTemporaryPath(path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = fd >= 0;
    int error = ok ? 0 : errno;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            error = n < 0 ? errno : EIO;
        } else {
            written += size_t(n);
        }
    }
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        throw pluginError("Could not write " + path + ": " + std::strerror(error));
    }
    commitFile(temporary, path);
}

} // namespace tq
