#pragma once
// Two measurements of the same audio at once: both only read it, so on long audio the second runs
// on a thread of its own while the first runs on the calling thread. Only the calling thread asks
// the caller's cancel test (measurements promise to ask it from the thread that measures); the
// other one gets a test that answers true once that one has, and nobody else asks it meanwhile, so
// the caller's test is asked once more after both have finished.
#include "main/audio/dsp/CancelTest.hpp"

#include <atomic>
#include <thread>

namespace tq {

// Runs here(test) and there(test) side by side; false when the caller's test answered true.
template <class Here, class There>
bool sideBySide(const CancelTest& cancelled, const Here& here, const There& there) {
    std::atomic<bool> stop{false};
    std::thread other([&] { there(CancelTest([&stop] { return stop.load(); })); });
    here(CancelTest([&] {
        if (!cancelled()) return false;
        stop = true;
        return true;
    }));
    other.join();
    return !stop && !cancelled();
}

} // namespace tq
