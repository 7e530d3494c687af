#pragma once
// A limit on the threads this process may start, through a task control group of its own
// (the pids controller), where one can be made here: only `extra` threads more than it runs now.
// The limit is lifted and the process moved back when the object goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace tq::testsupport {

class ThreadLimit {
  public:
    explicit ThreadLimit(int extra)
        : group_("/sys/fs/cgroup/pids/tq-threads-" + std::to_string(::getpid())) {
        if (::mkdir(group_.c_str(), 0755) != 0) return;
        made_ = true;
        const std::string self = std::to_string(::getpid());
        if (!put(group_ + "/cgroup.procs", self)) return;
        long current = 0;
        std::ifstream(group_ + "/pids.current") >> current;
        active_ = current > 0 && put(group_ + "/pids.max", std::to_string(current + extra));
    }
    ~ThreadLimit() {
        if (!made_) return;
        put(group_ + "/pids.max", "max");
        put("/sys/fs/cgroup/pids/cgroup.procs", std::to_string(::getpid()));
        ::rmdir(group_.c_str());
    }
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;

    // Whether the limit holds (false where no control group can be made: the test is skipped).
    bool active() const { return active_; }

  private:
    static bool put(const std::string& file, const std::string& text) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        return written;
    }

    std::string group_;
    bool made_ = false;
    bool active_ = false;
};

} // namespace tq::testsupport
