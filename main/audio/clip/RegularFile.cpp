#include "main/audio/clip/RegularFile.hpp"

#include "main/audio/clip/FileError.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

std::vector<std::uint8_t> readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw FileError(errno == ENOENT   ? FileError::readNoSuchFile
                        : errno == EACCES ? FileError::readNoPermission
                                          : FileError::readUnknown);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw FileError(FileError::readUnknown);
    if (std::uint64_t(info.st_size) > maxBytes) throw FileError(FileError::readTooLarge);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One byte beyond the size seen tells a file that grew meanwhile.
    std::vector<std::uint8_t> bytes(std::size_t(info.st_size) + 1);
    std::size_t total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + total, bytes.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw FileError(FileError::readUnknown);
        if (got == 0) break;
        total += std::size_t(got);
    }
    if (total > maxBytes) throw FileError(FileError::readTooLarge);
    bytes.resize(total);
    return bytes;
}

} // namespace tq
