#pragma once
// PortAudioSystem: the one PortAudio session of the process and the device list it offers.
//
// PortAudio reads its device list once, when it is initialised; the only way to see devices that
// came or went is to terminate and initialise it again, which would pull the ground from under an
// open stream. So the session counts the open streams and re-initialises only while none is open;
// a refresh asked for meanwhile keeps the list it has (and says so).
//
// A JACK server that stalls (stopped, swapped out, wedged) leaves every PortAudio call that talks
// to it waiting, for as long as the server does. So every PortAudio call of the process runs on
// one thread of its own, the sound thread; a caller hands it a request and waits for the answer at
// most a deadline (kListDeadline for the list and for opening a stream, kStopDeadline for stopping
// and closing one). Past the deadline the caller gets DeviceError(kNotResponding) and the request
// is abandoned where it stands: when it ends at last its answer is dropped, and what it made (a
// stream opened late) is undone on the sound thread. Requests run one at a time in the order they
// came, so a stalled one holds up those behind it, which then meet their own deadlines.
//
// PortAudio's JACK host aborts the process when it closes a client whose server has died (an
// assertion in its terminate step), and waits for ever on its streams' stops. JackSessionHooks
// stands in for the dead server there: when the session's server goes, the next request that needs
// the session ends it (closing the streams still open, whose owners then find them gone) and
// begins a new one, which joins the server again once it is back. Without those hooks a session
// that joined a JACK server asks that server first; when it no longer answers, the session is left
// as it is (stranded, its client leaked) and the devices of the JACK host drop out of the list,
// which the players and the recorder read as those devices gone, until the program restarts.
//
// A process that plays and records nothing (a command-line mode) declares itself device-free
// before anything asks for a device: then PortAudio is never initialised, no JACK client is ever
// made, every list is empty and every open fails.
//
// Threads: any thread may call the public functions; the ones marked "sound thread" are the
// pieces requests are made of. The render callbacks never call it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tq {

// One device as PortAudio describes it. `index` is valid until the next re-initialisation.
struct DeviceRecord {
    int index = -1;
    std::string hostApi;
    std::string name;
    int inputs = 0;
    int outputs = 0;
    double rate = 0;
    bool operator==(const DeviceRecord&) const = default;
};

// What one (re-)initialisation of the session found: the list and the system's default devices.
struct DeviceListing {
    std::vector<DeviceRecord> devices;
    int defaultInput = -1;
    int defaultOutput = -1;
    // Counts the listings of the process up, so that a reader can drop one older than its own.
    std::uint64_t serial = 0;
};

class PortAudioSystem {
  public:
    static constexpr std::chrono::milliseconds kListDeadline{2000};
    static constexpr std::chrono::milliseconds kOpenDeadline{2000};
    static constexpr std::chrono::milliseconds kStopDeadline{1000};
    // How long the end of the process waits for the session to end.
    static constexpr std::chrono::milliseconds kEndDeadline{2000};
    static constexpr const char* kNotResponding = "The sound server is not responding.";

    static PortAudioSystem& shared();

    // Names this process's JACK client (and so its ports, "NAME:out_1", ...). Takes effect at the
    // next initialisation; tests call it before the first refresh.
    static void setJackClientName(const std::string& name);
    // Declares the process device-free (see above). Call before the first request.
    static void setDeviceFree(bool free);
    static bool deviceFree();

    // Re-initialises PortAudio and returns the fresh list, in PortAudio's order; nothing while a
    // stream is open (the list in hand stays valid). An empty list when PortAudio cannot start.
    // Throws DeviceError(kNotResponding) past kListDeadline.
    std::optional<std::vector<DeviceRecord>> refresh();
    // The same with the defaults that go with the list.
    std::optional<DeviceListing> refreshListing();
    // Asks for a refresh without waiting; listeners hear of the list when it comes.
    void refreshInBackground();
    // The list of the current session (initialising once when needed; throws like refresh()).
    std::vector<DeviceRecord> devices();
    // The system's default device of a direction: the JACK host API's while a JACK server answers,
    // else PortAudio's own; -1 when there is none. Initialises like devices().
    int defaultDevice(bool input);
    // Whether the device takes `channels` float outputs at `rate` now (its liveness check).
    // Throws DeviceError(kNotResponding) past kOpenDeadline.
    bool supportsOutput(int index, int channels, double rate);

    // Called on the sound thread after every (re-)initialisation, with what it found (an empty
    // listing when PortAudio could not start). Returns a key for removeListener().
    using Listener = std::function<void(const DeviceListing&)>;
    int addListener(Listener listener);
    void removeListener(int key);

    // The descriptors a JACK session needs beside the program's own (measured: nine for its sockets
    // to the server, its shared-memory registry and segments and its semaphores), with room for
    // PortAudio's other hosts probing their cards one by one; and what a stream on a session that is
    // up needs (none on JACK, a device node on ALSA).
    static constexpr int kSessionDescriptors = 12;
    static constexpr int kStreamDescriptors = 2;
    // Whether the file descriptors a sound session needs (or `count`) can be had now. Without them
    // no session is begun and none is judged gone: the next request, with descriptors back, decides.
    static bool descriptorsFree();
    static bool descriptorsFree(int count);
    // What a playback start needs now: a stream's share while the session is up, else a session's.
    int descriptorsNeeded() const;
    // (descriptors free, the process's limit of open files); (-1, -1) when there is no limit.
    static std::pair<int, int> descriptorsLeft();

    int openStreams() const { return openStreams_.load(); }
    bool initialised() const { return initialised_.load(); }
    // Whether the JACK server this session joined stopped answering (see above).
    bool stranded() const { return stranded_.load(); }
    // Whether the JACK server of this session's client went (any thread). The next request that
    // needs the session ends it, closing its streams, and begins a new one.
    bool sessionLost() const;
    // Sound thread: the number of the current session, and whether a stream opened in session
    // `session` is still open (a lost session's end closed its streams for their owners).
    std::uint64_t session() const { return session_; }
    bool streamOfSession(std::uint64_t session) const;

    // Runs `work` on the sound thread and returns its result, waiting at most `deadline` for it.
    // Past the deadline throws DeviceError(kNotResponding); the work still runs when its turn
    // comes, and then `late` receives its result there. An exception of `work` is thrown on to the
    // caller. Called on the sound thread itself, runs `work` at once.
    template <class T>
    T call(std::chrono::milliseconds deadline, std::function<T()> work, std::function<void(T&)> late = {});
    // Runs `work` on the sound thread when its turn comes, without waiting.
    void post(std::function<void()> work);
    bool onSoundThread() const;

    // Sound thread: the pieces requests are made of.
    // Called by the streams themselves around their lifetime.
    void streamOpened() { ++openStreams_; }
    void streamClosed() { --openStreams_; }
    // Whether a stream on the device must be abandoned rather than stopped and closed: it is a
    // JACK device and the server is gone (the session is stranded from then on).
    bool streamServerGone(int deviceIndex);
    // Initialises the session when it is not.
    void ensureInitialised();
    // A stream of session `session` whose callback is stuck in its source and will not come back
    // (its owner gave it up): the stream is never stopped nor closed, as either would wait for that
    // thread. On JACK (with the hooks) its client is left behind and the session marked lost, so
    // that the next request ends it and begins a new one with a client of its own; elsewhere the
    // stream stays open as it is.
    void leaveStuckStream(int deviceIndex, std::uint64_t session);
    // Whether a stream's thread was left inside its source (any thread).
    bool threadLeftBehind() const { return threadLeftBehind_.load(); }

    // Ends the session on the sound thread, so that no JACK client thread outlives the libraries
    // it runs in, and ends the thread. Waits at most `deadline`: past it the thread is left to
    // itself (false). False too once a stream's thread was left inside its source: the process
    // must not run the libraries' ends under it. The process's end calls it; later requests fail
    // at once.
    bool end(std::chrono::milliseconds deadline = kEndDeadline);

  private:
    PortAudioSystem() = default;
    struct Queue;
    template <class T> struct Pending;

    void enqueue(std::function<void()> work);
    void initialise();
    void terminate();
    DeviceListing readListing() const;
    void publish();

    bool jackServerGone() const;
    void strand();
    bool endsLostSession() const;

    std::shared_ptr<Queue> queue_;
    std::mutex startMutex_;
    std::atomic<std::thread::id> threadID_{};

    // Sound thread (the atomics are read anywhere).
    std::atomic<bool> initialised_{false};
    std::atomic<bool> stranded_{false};
    std::atomic<bool> threadLeftBehind_{false};
    std::atomic<int> openStreams_{0};
    // The JACK server the session joined ("" for the default), when its host API listed devices.
    std::optional<std::string> jackServer_;
    DeviceListing listing_;
    std::uint64_t serial_ = 0;
    std::uint64_t session_ = 1;

    std::mutex listenersMutex_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 0;
};

// The parts of call() that do not depend on the result's type.
[[noreturn]] void throwNotResponding();

template <class T> struct PortAudioSystem::Pending {
    std::mutex mutex;
    std::condition_variable answered;
    enum class State { waiting, done, abandoned } state = State::waiting;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
T PortAudioSystem::call(std::chrono::milliseconds deadline, std::function<T()> work,
                        std::function<void(T&)> late) {
    if (onSoundThread()) return work();
    auto pending = std::make_shared<Pending<T>>();
    enqueue([pending, work = std::move(work), late = std::move(late)] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(pending->mutex);
            if (pending->state == Pending<T>::State::waiting) {
                pending->value = std::move(value);
                pending->error = error;
                pending->state = Pending<T>::State::done;
                pending->answered.notify_all();
                return;
            }
        }
        if (value && late) late(*value);
    });
    std::unique_lock lock(pending->mutex);
    if (!pending->answered.wait_for(lock, deadline,
                                    [&] { return pending->state != Pending<T>::State::waiting; })) {
        pending->state = Pending<T>::State::abandoned;
        throwNotResponding();
    }
    if (pending->error) std::rethrow_exception(pending->error);
    return std::move(*pending->value);
}

} // namespace tq
