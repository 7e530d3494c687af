#pragma once
// Plug-in code that may never return. A plug-in is code of someone else's running in this process:
// its load, its instantiation or one block of its processing can take far longer than it should,
// or never end. Such calls run on threads of their own (startPluginThread), never on the main
// thread, and the job that makes them carries a PluginWatch: each call is marked on it with its
// deadline (PluginCall), and the main thread looks at the watch and gives the job up once a call
// is overdue. A given-up thread is left to the plug-in; its result is dropped when it comes.
//
// The process counts those threads. At the end the program waits a moment for them and otherwise
// leaves without running the libraries' ends under a thread still inside a plug-in.
//
// Threads: everything here may be used from any thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tq {

// How long one plug-in call may take before it is given up, in seconds. Tests shorten them.
struct PluginDeadlines {
    // Loading the library, instantiating, activating, a format change, restoring a state.
    double load = 20;
    // One block of an offline render.
    double block = 5;
};
PluginDeadlines& pluginDeadlines();

// Runs `work` on a new detached thread (when none can be had, on this one). The thread counts as
// a plug-in thread until `work` returns.
void startPluginThread(std::function<void()> work);
// Plug-in threads that have not returned yet.
int pluginThreadsRunning();
// Waits up to `limit` for every plug-in thread to return; true when none is left.
bool waitForPluginThreads(std::chrono::milliseconds limit);

// The program's last step: waits up to `limit` for the plug-in threads and, when one is still
// inside a plug-in, ends the process at once with `code` (output flushed) rather than run the
// libraries' ends under it. Returns when none is left.
void leaveWithoutPluginThreads(int code, std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// "N second" / "N seconds" for a deadline.
std::string deadlineText(double seconds);

// The calls of one job. The job's thread marks each plug-in call; any thread may ask whether the
// one under way is overdue.
class PluginWatch {
  public:
    using Clock = std::chrono::steady_clock;
    struct Call {
        std::string name;
        double seconds = 0;
        std::optional<Clock::time_point> deadline;
    };
    // A call of the plug-in `name` starts and may take `seconds`; returns the call it is made
    // within (if any), which end() restores.
    Call begin(const std::string& name, double seconds);
    void end(Call outer);
    // The call under way once it is past its deadline: its plug-in, and "did not answer within N
    // seconds." as the reason.
    struct Overdue {
        std::string plugin;
        std::string reason;
    };
    std::optional<Overdue> overdue() const;
    // Set by whoever gave the job up; the job drops its result.
    std::atomic<bool> abandoned{false};

  private:
    mutable std::mutex mutex_;
    Call call_;
};

// The watch of the calling thread's job (none by default): plug-in calls made on this thread are
// marked on it.
PluginWatch* currentPluginWatch();
// Sets the calling thread's watch for the life of the object.
class PluginWatchScope {
  public:
    explicit PluginWatchScope(PluginWatch* watch);
    ~PluginWatchScope();
    PluginWatchScope(const PluginWatchScope&) = delete;
    PluginWatchScope& operator=(const PluginWatchScope&) = delete;

  private:
    PluginWatch* previous_;
};

// Marks one plug-in call on the calling thread's watch (nothing without one).
class PluginCall {
  public:
    PluginCall(const std::string& name, double seconds);
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;

  private:
    PluginWatch* watch_;
    PluginWatch::Call outer_;
};

} // namespace tq
