// Disks that fill up and folders that refuse writes, for the tests of how a failed write is told.
// SmallTmpfs mounts a tmpfs of a few pages on a scratch folder (that needs the right to mount: such
// tests skip with the reason where it is missing); FileSizeLimit sets RLIMIT_FSIZE, which shows the
// same kind of fault on any machine.
#pragma once
#include "tests/support/TestSupport.hpp"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tq::testsupport {

class SmallTmpfs {
  public:
    explicit SmallTmpfs(std::size_t bytes, bool readOnly = false) : folder_("tq-tmpfs.") {
        mountPoint_ = folder_.file("disk");
        ::mkdir(mountPoint_.c_str(), 0700);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0),
                    options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return mountPoint_; }
    std::string file(const std::string& name) const { return mountPoint_ + "/" + name; }

    // Fills the disk with one file until no more than `left` bytes are free.
    void fill(std::size_t left = 0) {
        struct statvfs room {};
        if (::statvfs(mountPoint_.c_str(), &room) != 0) return;
        const std::size_t free = std::size_t(room.f_bavail) * room.f_frsize;
        if (free <= left) return;
        const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const std::vector<char> zeros(free - left, 0);
        std::size_t done = 0;
        while (done < zeros.size()) {
            const ssize_t n = ::write(fd, zeros.data() + done, zeros.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::close(fd);
    }
    // Frees what fill() took.
    void empty() { ::unlink(file("filler").c_str()); }

  private:
    ScratchFolder folder_;
    std::string mountPoint_;
    bool mounted_ = false;
    std::string why_;
};

// A file-size limit on this process (and the helpers it starts) for its lifetime; writes beyond it
// fail with EFBIG rather than raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace tq::testsupport
