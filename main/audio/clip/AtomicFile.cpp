#include "main/audio/clip/AtomicFile.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tq {

namespace {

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

std::string siblingTemporaryPath(const std::string& path) {
    std::string pattern = folderOf(path) + "/." + nameOf(path) + ".tmp-XXXXXX";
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
