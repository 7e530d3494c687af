#pragma once
// OutputStream: one PortAudio output stream that plays a source at the device's own rate, in
// float32 non-interleaved buffers of the device's own size, through a RateConverter (rate, speed,
// volume, channel mapping).
//
// Threads: the constructor, start(), stop() and the setters run on the main thread; they hand their
// PortAudio calls to PortAudioSystem's sound thread and wait for them at most its deadlines (past
// one they throw, or stop() leaves the close to finish there). The callback reaches the stream
// through a link that stop() cuts before it returns, so a callback that comes late plays silence
// and never touches a stream or source that is gone; it allocates nothing and takes no lock.
// Constructing counts an open stream in PortAudioSystem until stop() or destruction closes it.
#include "platform/devices/RateConverter.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

typedef void PaStream;

namespace tq {

// The device to open: PortAudio index, output channels and rate.
struct OutputDevice {
    int index = -1;
    int outputs = 0;
    double rate = 0;
};

class OutputStream {
  public:
    // Opens the stream (not started). Throws DeviceError with PortAudio's or libsoxr's text, or
    // PortAudioSystem::kNotResponding.
    OutputStream(const OutputDevice& device, OutputSource& source, double sourceRate,
                 std::uint32_t sourceChannels, double speed, float volume);
    // The same through a converter made beforehand for this device's rate and outputs, its source
    // set.
    OutputStream(const OutputDevice& device, std::unique_ptr<RateConverter> converter);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Starts the device; throws DeviceError.
    void start();
    // Stops the device and closes the stream; after it returns the callback no longer touches
    // this stream or the source. Only the first call acts. A callback that has not left the source
    // within `callbackLimit` is given up instead (stuck()): the stream is left open with it, and
    // its source must then stay for as long as the process runs (the stream keeps its converter).
    void stop(std::chrono::milliseconds callbackLimit = std::chrono::milliseconds(1000));
    // Whether stop() gave up a callback stuck in the source.
    bool stuck() const { return stuck_; }

    void setSpeed(double speed) { converter_->setSpeed(speed); }
    double speed() const { return converter_->speed(); }
    void setVolume(float volume) { converter_->setVolume(volume); }
    float volume() const { return converter_->volume(); }

    const OutputDevice& device() const { return device_; }
    // Seconds between a sample leaving the callback and the listener.
    double outputLatency() const { return latency_; }
    // Seconds of audio the converter holds back, as of the last period.
    double converterDelay() const { return converter_->delay(); }
    std::uint64_t callbacks() const { return callbacks_.load(); }
    // What the output guard had to do that no earlier call returned (RateConverter::kFault... bits):
    // each fault is told once per stream. Main thread.
    std::uint32_t takeNewFaults() {
        const std::uint32_t all = converter_->faults(), fresh = all & ~toldFaults_;
        toldFaults_ = all;
        return fresh;
    }
    bool bypassed() const { return converter_->bypassed(); }
    // Whether the device went from under the open stream (its sound server's session is lost or
    // ended); the stream then plays nothing more and is only to be stopped.
    bool lost() const;
    std::uint64_t underflows() const { return underflows_.load(); }
    // When the first callback ran (the epoch while none has).
    std::chrono::steady_clock::time_point firstCallback() const;

    struct Link;

  private:
    friend struct OutputStreamCallbacks;
    void renderPeriod(float** out, std::uint32_t frames, bool underflow);

    OutputDevice device_;
    std::unique_ptr<RateConverter> converter_;
    std::shared_ptr<Link> link_;
    PaStream* stream_ = nullptr;
    std::uint64_t session_ = 0;
    std::shared_ptr<std::atomic<bool>> sessionAsked_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> sessionEnded_ = std::make_shared<std::atomic<bool>>(false);
    double latency_ = 0;
    std::uint32_t toldFaults_ = 0;
    bool stuck_ = false;
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::int64_t> firstCallback_{0};
};

} // namespace tq
