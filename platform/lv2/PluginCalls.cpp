#include "platform/lv2/PluginCalls.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tq {

namespace {

struct PluginThreadCount {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Never destroyed: a thread left to a plug-in may return while the process ends.
PluginThreadCount& threadCount() {
    static auto* count = new PluginThreadCount;
    return *count;
}

thread_local PluginWatch* tlsPluginWatch = nullptr;

} // namespace

PluginDeadlines& pluginDeadlines() {
    static PluginDeadlines deadlines;
    return deadlines;
}

void startPluginThread(std::function<void()> work) {
    PluginThreadCount& count = threadCount();
    {
        std::lock_guard lock(count.mutex);
        ++count.running;
    }
    auto task = [work = std::move(work)]() mutable {
        struct Leaving {
            ~Leaving() {
                PluginThreadCount& count = threadCount();
                std::lock_guard lock(count.mutex);
                --count.running;
                count.ended.notify_all();
            }
        } leaving;
        work();
        // What the work captured (units among them) goes while the thread still counts.
        work = nullptr;
    };
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the process's limit): the caller's thread runs it.
        task();
    }
}

int pluginThreadsRunning() {
    PluginThreadCount& count = threadCount();
    std::lock_guard lock(count.mutex);
    return count.running;
}

bool waitForPluginThreads(std::chrono::milliseconds limit) {
    PluginThreadCount& count = threadCount();
    std::unique_lock lock(count.mutex);
    return count.ended.wait_for(lock, limit, [&] { return count.running == 0; });
}

void leaveWithoutPluginThreads(int code, std::chrono::milliseconds limit) {
    if (waitForPluginThreads(limit)) return;
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string deadlineText(double seconds) {
    const double shown = std::max(1.0, std::round(seconds));
    const auto whole = static_cast<long long>(shown);
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
}

PluginWatch::Call PluginWatch::begin(const std::string& name, double seconds) {
    std::lock_guard lock(mutex_);
    Call outer = call_;
    call_.name = name;
    call_.seconds = seconds;
    call_.deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    return outer;
}

void PluginWatch::end(Call outer) {
    std::lock_guard lock(mutex_);
    call_ = std::move(outer);
}

std::optional<PluginWatch::Overdue> PluginWatch::overdue() const {
    std::lock_guard lock(mutex_);
    if (!call_.deadline || Clock::now() < *call_.deadline) return std::nullopt;
    return Overdue{call_.name, "did not answer within " + deadlineText(call_.seconds) + "."};
}

PluginWatch* currentPluginWatch() {
    return tlsPluginWatch;
}

PluginWatchScope::PluginWatchScope(PluginWatch* watch) : previous_(tlsPluginWatch) {
    tlsPluginWatch = watch;
}

PluginWatchScope::~PluginWatchScope() {
    tlsPluginWatch = previous_;
}

PluginCall::PluginCall(const std::string& name, double seconds) : watch_(tlsPluginWatch) {
    if (watch_) outer_ = watch_->begin(name, seconds);
}

PluginCall::~PluginCall() {
    if (watch_) watch_->end(std::move(outer_));
}

} // namespace tq
