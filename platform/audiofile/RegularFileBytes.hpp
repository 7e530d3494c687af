#pragma once
// A file's bytes read at offsets, for the header checks that run before any library opens a file.
// Only a regular file has any: the open never waits (a FIFO has no writer to wait for), and a FIFO,
// device or folder, also one swapped in after the caller's own check, is then passed by as having
// no bytes at all. Closed with the object. Any thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tq {

// Whether `path` names a regular file, looked at without opening anything: opening a FIFO blocks
// until a writer comes, and a device or socket streams without end.
inline bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

class RegularFileBytes {
  public:
    explicit RegularFileBytes(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
        struct stat status {};
        if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) size_ = status.st_size;
    }
    ~RegularFileBytes() {
        if (fd_ >= 0) ::close(fd_);
    }
    RegularFileBytes(const RegularFileBytes&) = delete;
    RegularFileBytes& operator=(const RegularFileBytes&) = delete;

    // The file's size; -1 for what is not a regular file or could not be opened.
    int64_t size() const { return size_; }
    // Whether all `count` bytes at `offset` lie within the file and could be read.
    bool read(int64_t offset, void* into, size_t count) const {
        if (size_ < 0 || offset < 0 || offset > size_ || int64_t(count) > size_ - offset) return false;
        return ::pread(fd_, into, count, offset) == ssize_t(count);
    }

  private:
    int fd_;
    int64_t size_ = -1;
};

} // namespace tq
