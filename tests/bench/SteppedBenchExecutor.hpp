// A bench executor that runs a build's hand-offs only when the test says so.
#pragma once
#include "main/bench/ComparisonBench.hpp"

#include <deque>
#include <functional>

namespace benchtest {

class SteppedExecutor final : public tq::BenchExecutor {
  public:
    void background(std::function<void()> work) override { work_.push_back(std::move(work)); }
    void toMain(std::function<void()> call) override { calls_.push_back(std::move(call)); }
    // The oldest background task, on this thread; false when none waits.
    bool runWork() { return runFront(work_); }
    // The oldest queued main-thread call; false when none waits.
    bool deliver() { return runFront(calls_); }
    void drain() {
        while (deliver() || runWork()) {
        }
    }
    size_t pendingWork() const { return work_.size(); }

  private:
    static bool runFront(std::deque<std::function<void()>>& queue) {
        if (queue.empty()) return false;
        auto call = std::move(queue.front());
        queue.pop_front();
        call();
        return true;
    }
    std::deque<std::function<void()>> work_;
    std::deque<std::function<void()>> calls_;
};

} // namespace benchtest
