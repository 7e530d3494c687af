#pragma once
// InputStream: one PortAudio input stream that captures float32 non-interleaved buffers at the
// device's own rate with all its input channels. The callback only copies each period into an
// InputRing allocated before the stream starts (no lock, no allocation, no file); a worker thread
// pops the ring into a PcmBuffer of up to 1024 frames (format flags kept) and hands it to the
// consumer. A full ring is reported once through `overflow`.
//
// The stream may end by itself (the server went away, the device stopped); `ended()` says so, and
// start() may be called again on the same stream.
//
// Threads: the constructor, start(), pause(), close() and the queries run on the main thread; their
// PortAudio calls run on PortAudioSystem's sound thread within its deadlines (see OutputStream for
// the link that keeps a late callback off a closed stream). The consumer and the overflow report
// run on the worker. Constructing counts an open stream in PortAudioSystem until close() or
// destruction.
#include "platform/devices/InputRing.hpp"
#include "platform/devices/PcmBuffer.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

typedef void PaStream;

namespace tq {

struct InputDevice {
    int index = -1;
    int inputs = 0;
    double rate = 0;
};

class InputStream {
  public:
    using Consumer = std::function<void(const PcmBuffer&)>;
    // Opens the stream and starts the worker (the device is not started). Throws DeviceError.
    InputStream(const InputDevice& device, Consumer consumer, std::function<void()> overflow);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Starts (or restarts) the device; throws DeviceError.
    void start();
    // Stops the device, keeping the stream open for another start().
    void pause();
    // Stops and closes the stream, then drains what the ring still holds into the consumer and
    // ends the worker. Only the first call acts.
    void close();

    // The device is running and has not ended by itself (as the sound thread last saw it).
    bool active() const;

    struct Link;
    const InputDevice& device() const { return device_; }
    std::uint64_t callbacks() const { return callbacks_.load(); }

  private:
    friend struct InputStreamCallbacks;
    void work();
    void drain();

    InputDevice device_;
    Consumer consumer_;
    std::function<void()> overflow_;
    std::unique_ptr<InputRing> ring_;
    std::unique_ptr<PcmBuffer> buffer_;
    std::shared_ptr<Link> link_;
    PaStream* stream_ = nullptr;
    std::uint64_t session_ = 0;
    bool started_ = false;
    std::atomic<bool> ended_{false};
    // PortAudio's own word on whether the stream runs, asked for on the sound thread.
    struct ActiveWord {
        std::atomic<bool> active{false};
        std::atomic<bool> asked{false};
    };
    std::shared_ptr<ActiveWord> paActive_;
    std::atomic<bool> quit_{false};
    std::atomic<std::uint64_t> callbacks_{0};
    std::thread worker_;
};

} // namespace tq
