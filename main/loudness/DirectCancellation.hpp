#pragma once
// DirectCancellation: the cancellation token of one background job. The main thread asks for the
// stop; the job's cancel test reads the flag; both under the lock. A token is never reset: every
// job makes a new one, and a completion compares token identity to know whether it is current.
#include <mutex>

namespace tq {

struct DirectCancellation {
    std::mutex lock;
    bool requested = false;

    void cancel() {
        std::lock_guard<std::mutex> guard(lock);
        requested = true;
    }
    bool isRequested() {
        std::lock_guard<std::mutex> guard(lock);
        return requested;
    }
};

} // namespace tq
