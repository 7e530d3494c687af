#pragma once
// Runs a stretch of a test as a process that has run out of file descriptors: every free one is
// taken (opened on /dev/null) but `spare`, and given back at the end of the scope.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace tq::testsupport {

class DescriptorsTaken {
  public:
    explicit DescriptorsTaken(int spare = 0) {
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            taken.push_back(fd);
        }
        for (int i = 0; i < spare && !taken.empty(); ++i) {
            ::close(taken.back());
            taken.pop_back();
        }
    }
    ~DescriptorsTaken() { release(); }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    void release() {
        for (const int fd : taken)
            ::close(fd);
        taken.clear();
    }

  private:
    std::vector<int> taken;
};

} // namespace tq::testsupport
