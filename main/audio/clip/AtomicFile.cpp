#include "main/audio/clip/AtomicFile.hpp"

#include "main/audio/clip/PluginError.hpp"

#include "encoders/common/FileWrites.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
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

// Flushes the finished temporary file and gives it the permissions the target would have had
// from a plain write: those of the file it replaces, else the user's defaults. (The temporary
// file itself is made private by mkstemp.)
void finishFile(const std::string& path, const std::string& target) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat existing {};
    mode_t mode =
        ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : files::defaultFileMode();
    ::fchmod(fd, mode);
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void removeStaleTemporaries(const std::string& path) {
    // The pattern siblingTemporaryPath uses, without its random tail.
    std::string prefix = files::temporaryPattern(path, kTemporaryMark);
    prefix = files::nameOf(prefix.substr(0, prefix.size() - kTemporaryTail));
    DIR* folder = ::opendir(files::folderOf(path).c_str());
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
    std::string pattern = files::temporaryPattern(path, kTemporaryMark);
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        throw pluginError("Could not write " + path + ": " + std::strerror(error));
    }
    ::close(fd);
    return pattern;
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

std::string folderWriteProblem(const std::string& folder, unsigned long long needed) {
    struct statvfs room {};
    if (folder.empty() || ::statvfs(folder.c_str(), &room) != 0) return {};
    const auto cause = [&](int error, const std::string& more = {}) {
        return "The folder " + folder + " cannot be written: " + std::strerror(error) + more + ".";
    };
    if (room.f_flag & ST_RDONLY) return cause(EROFS);
    if (::access(folder.c_str(), W_OK) != 0 && errno != ENOENT) return cause(errno);
    const unsigned long long free = (unsigned long long)room.f_bavail * room.f_frsize;
    if (free < std::max(needed, 65536ull) || (room.f_files > 0 && room.f_favail == 0)) {
        char left[64];
        // Integer arithmetic: the text must not follow the locale's decimal mark.
        const unsigned long long tenths = free * 10 / (1024 * 1024);
        if (free >= 1024 * 1024)
            std::snprintf(left, sizeof left, " (%llu.%llu MB free)", tenths / 10, tenths % 10);
        else
            std::snprintf(left, sizeof left, " (%llu KB free)", free / 1024);
        return cause(ENOSPC, left);
    }
    return {};
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    removeStaleTemporaries(path);
    if (const int error = files::writeBesideThenRename(path, bytes, kTemporaryMark))
        throw pluginError("Could not write " + path + ": " + std::strerror(error));
}

} // namespace tq
