#pragma once
// OutputStream: one PortAudio output stream that plays a source at the device's own rate.
//
// How it works: the device runs at its rate with float32 non-interleaved buffers of its own
// size. On every device period the stream asks one libsoxr converter in variable-rate mode for
// that many frames; the converter pulls the source through its input function, at most 1024
// frames at a time. The converter's io ratio is source rate × speed ÷ device rate, so rate
// conversion and varispeed are one step; a new speed glides in over 20 ms. Then the volume is
// applied and the source channels are mapped onto the device's outputs: one channel to every
// output, two to the first two (their mean on a one-output device), more channel by channel.
//
// A source render that reports a non-zero status makes that whole period silent.
//
// Threads: the constructor, start(), stop() and the setters run on the main thread; the setters
// and the counters cross to the render thread as atomics. The callback allocates nothing and
// takes no lock: every buffer and the converter's working memory exist before start() returns.
// Constructing counts an open stream in PortAudioSystem until stop() or destruction closes it.
#include "platform/devices/PcmBuffer.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct soxr;
typedef void PaStream;

namespace tq {

// PortAudio's or libsoxr's own refusal, passed on unchanged.
class DeviceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a stream plays. Called on the render thread only.
class OutputSource {
  public:
    virtual ~OutputSource() = default;
    // Writes the next `frames` (1...1024) frames, one buffer per source channel; 0 or a failure
    // status. Must not allocate, lock or block.
    virtual int render(std::uint32_t frames, PcmBufferList& buffers) = 0;
};

// The device to open: PortAudio index, output channels and rate.
struct OutputDevice {
    int index = -1;
    int outputs = 0;
    double rate = 0;
};

class OutputStream {
  public:
    static constexpr std::uint32_t kSourceSlice = 1024;
    // Speeds outside this range are held at its ends; a speed that is not finite counts as 1.
    static constexpr double kMinimumSpeed = 0.0625;
    static constexpr double kMaximumSpeed = 4;

    // Opens the stream (not started). Throws DeviceError with PortAudio's or libsoxr's text.
    OutputStream(const OutputDevice& device, OutputSource& source, double sourceRate,
                 std::uint32_t sourceChannels, double speed, float volume);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Starts the device; throws DeviceError.
    void start();
    // Stops the device and closes the stream; after it returns the callback no longer runs and
    // the source is no longer touched. Only the first call acts.
    void stop();

    void setSpeed(double speed) { speed_.store(speed); }
    double speed() const { return speed_.load(); }
    void setVolume(float volume) { volume_.store(volume); }
    float volume() const { return volume_.load(); }

    const OutputDevice& device() const { return device_; }
    // Seconds between a sample leaving the callback and the listener.
    double outputLatency() const { return latency_; }
    // Seconds of audio the converter holds back, as of the last period.
    double converterDelay() const { return converterDelay_.load(); }
    std::uint64_t callbacks() const { return callbacks_.load(); }
    std::uint64_t underflows() const { return underflows_.load(); }
    // When the first callback ran (the epoch while none has).
    std::chrono::steady_clock::time_point firstCallback() const;

    // The io ratio for a speed, clamped as above.
    static double ioRatio(double sourceRate, double speed, double deviceRate);

  private:
    friend struct OutputStreamCallbacks;
    void renderPeriod(float** out, std::uint32_t frames, bool underflow);
    std::size_t pullSource(const void** data, std::size_t requested);
    void close();
    void prime();

    OutputDevice device_;
    OutputSource& source_;
    double sourceRate_;
    std::uint32_t sourceChannels_;
    soxr* converter_ = nullptr;
    PaStream* stream_ = nullptr;
    bool counted_ = false;
    bool started_ = false;
    double latency_ = 0;

    PcmBuffer input_;
    std::vector<float> interleavedInput_;
    std::uint32_t convertedCapacity_ = 8192;
    std::vector<float> converted_;
    double appliedSpeed_;
    bool periodFailed_ = false;
    bool priming_ = false;

    std::atomic<double> speed_;
    std::atomic<float> volume_;
    std::atomic<double> converterDelay_{0};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::int64_t> firstCallback_{0};
};

} // namespace tq
