#pragma once
// The one write-everything loop and the one write-beside-then-rename of the whole system: the
// application, the live library, the platform layer and the helpers all write files through these.
// Header-only and plain POSIX, so every layer and every helper can use it without a link.
//
// Errors are errno values (0 for success), so that the cause of a failure travels to whoever tells
// the user: a full disk reads "No space left on device", not a short count or a generic I/O error.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tq::files {

// Writes all `size` bytes to `fd` (at its position, or at `at` when that is not negative). A short
// write is followed by another, so a full disk ends with the write that reports ENOSPC. Interrupted
// writes are retried. Returns 0 or the errno of the failing write.
inline int writeAll(int fd, const void* data, std::size_t size, off_t at = -1) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = at < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write() takes no bytes of a non-empty buffer only on a device that has no room.
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= std::size_t(n);
        if (at >= 0) at += n;
    }
    return 0;
}

// The folder part of a path ("." for a bare name) and its last component.
inline std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

inline std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` cut to at most `bytes` bytes without splitting a UTF-8 character (a lead byte and its
// continuation bytes stay together).
inline std::string cutUtf8(std::string name, std::size_t bytes) {
    if (name.size() <= bytes) return name;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    name.resize(end);
    return name;
}

// The mkstemp pattern of a hidden temporary file beside `path`: "." + the name + `mark` + "XXXXXX",
// the name shortened as needed so that the temporary name fits NAME_MAX whenever the final name
// does. The same path always gives the same pattern, so stale temporaries can be recognised.
inline std::string temporaryPattern(const std::string& path, std::string_view mark) {
    const std::size_t room = NAME_MAX - 1 - mark.size() - 6;
    return folderOf(path) + "/." + cutUtf8(nameOf(path), room) + std::string(mark) + "XXXXXX";
}

// The permissions a plain new file would get: 0666 less the umask, read without changing it for
// other threads (from /proc; 022 when that cannot be read).
inline mode_t defaultFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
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
    return 0666 & ~mask;
}

// Writes `bytes` to a new temporary file beside `path` (made with mkostemp from temporaryPattern),
// gives it the permissions of the file it replaces (or `defaultFileMode`), syncs it when `sync`,
// and renames it over `path`. The target is the old file or the whole new one, never a part; on
// failure the temporary file is gone. Returns 0 or the errno of the failing call.
inline int writeBesideThenRename(const std::string& path, std::string_view bytes,
                                 std::string_view mark = ".tmp-", bool sync = true) {
    std::string temporary = temporaryPattern(path, mark);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? mode_t(existing.st_mode & 07777)
                            : defaultFileMode();
    int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (!error) error = writeAll(fd, bytes.data(), bytes.size());
    if (!error && sync && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    return error;
}

// True when both paths name one existing file (the same device and inode), however they are spelt:
// a helper whose output is its input would destroy the input by writing.
inline bool sameFile(const char* a, const char* b) {
    struct stat first {
    }, second{};
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace tq::files
