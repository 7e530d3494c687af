#pragma once
// RateConverter: plays a source at another rate and speed, onto a device's outputs. One libsoxr
// converter in variable-rate mode pulls the source through its input function, at most 1024
// frames at a time; its io ratio is source rate × speed ÷ device rate, so rate conversion and
// varispeed are one step, and a new speed glides in over 20 ms. Then the volume is applied and
// the source channels are mapped onto the outputs: one channel to every output, two to the first
// two (their mean on a one-output device), more channel by channel.
//
// A source render that reports a non-zero status makes that whole period silent.
//
// When the source's rate is the device's and the speed is exactly 1 (its glide over), the converter
// is passed by: the device gets the source's own samples (times the volume), sample for sample. The
// converter still runs beside, on the same input, so that a change of speed takes over from it
// without a jump; the source's frames are kept for as long as the converter holds them back, and
// the frame it is about to put out is known from its delay. Where it does convert, its band limit
// can raise the peak of a signal that is not band-limited (a full-scale square, a hard-clipped or
// limited signal) by up to kConversionHeadroomDB (measured on full-scale squares from 32, 44.1 and
// 96 kHz to 48 kHz: at most 3.9 dB, at the first edge after silence): that is the headroom a
// limiter's ceiling needs to stay below full scale when the file's rate is not the device's.
//
// The device never gets a sample that is not finite or beyond kSafetyBound (+24 dBFS): a source
// sample that is not finite is silenced before it reaches the converter (so that it cannot spoil
// the converter's memory) and every output sample is checked again, silenced when not finite and
// held at the bound when beyond it. Each happening is noted once in faults().
//
// Threads: construction on any one thread (priming takes tens of milliseconds of CPU, so a start
// may build it on a worker and hand it over); setSource() before the stream starts; render() on
// the render thread, where it allocates nothing and takes no lock: libsoxr's buffers are grown
// before (see prime()). The speed and the volume cross as atomics.
#include "platform/devices/PcmBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

struct soxr;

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

class RateConverter {
  public:
    static constexpr std::uint32_t kSourceSlice = 1024;
    // Speeds outside this range are held at its ends; a speed that is not finite counts as 1.
    static constexpr double kMinimumSpeed = 0.0625;
    static constexpr double kMaximumSpeed = 4;
    // How far conversion can lift a signal's peak (see above).
    static constexpr double kConversionHeadroomDB = 4.0;
    // The largest magnitude handed to a device.
    static constexpr float kSafetyBound = 16.0f;
    // faults(): samples that were not finite were silenced; samples were held at kSafetyBound.
    static constexpr std::uint32_t kFaultNotFinite = 1;
    static constexpr std::uint32_t kFaultClamped = 2;

    // Throws DeviceError for rates or channel counts that cannot play, or libsoxr's refusal.
    RateConverter(OutputSource& source, double sourceRate, std::uint32_t sourceChannels, double deviceRate,
                  std::uint32_t outputs, double speed, float volume);
    // A converter without its source yet (it plays silence until setSource()).
    RateConverter(double sourceRate, std::uint32_t sourceChannels, double deviceRate, std::uint32_t outputs,
                  double speed, float volume);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Before the stream that renders it starts.
    void setSource(OutputSource& source) { source_ = &source; }
    // Whether it converts this source format onto this device format.
    bool converts(double sourceRate, std::uint32_t sourceChannels, double deviceRate,
                  std::uint32_t outputs) const {
        return sourceRate == sourceRate_ && sourceChannels == sourceChannels_ && deviceRate == deviceRate_ &&
               outputs == outputs_;
    }

    // Render thread: `frames` frames into outputs[0 .. outputs).
    void render(float* const* outputs, std::uint32_t frames);

    void setSpeed(double speed) { speed_.store(speed); }
    double speed() const { return speed_.load(); }
    void setVolume(float volume) { volume_.store(volume); }
    float volume() const { return volume_.load(); }
    // Seconds of audio the converter holds back, as of the last period.
    double delay() const { return delay_.load(); }
    // What the output guard had to do so far (kFault... bits; any thread).
    std::uint32_t faults() const { return faults_.load(std::memory_order_relaxed); }
    // The faults of any converter of the process that no earlier call returned, each kind once per
    // converter (any thread; the application shows them).
    static std::uint32_t takeNewGuardFaults();
    // Whether the last period passed the converter by.
    bool bypassed() const { return bypassedFlag_.load(std::memory_order_relaxed); }

    // The io ratio for a speed, clamped as above.
    static double ioRatio(double sourceRate, double speed, double deviceRate);

  private:
    friend struct RateConverterInput;
    std::size_t pullSource(const void** data, std::size_t requested);
    void prime();
    void setRatio(double speed, std::size_t slew);
    void guard(float* const* out, std::uint32_t offset, std::uint32_t frames);
    void noteFaults(std::uint32_t faults);

    OutputSource* source_ = nullptr;
    double sourceRate_;
    std::uint32_t sourceChannels_;
    double deviceRate_;
    std::uint32_t outputs_;
    soxr* converter_ = nullptr;
    PcmBuffer input_;
    std::vector<float> interleavedInput_;
    std::uint32_t convertedCapacity_ = 8192;
    std::vector<float> converted_;
    double appliedSpeed_;
    bool periodFailed_ = false;
    bool priming_ = false;
    std::atomic<double> speed_;
    std::atomic<float> volume_;
    std::atomic<double> delay_{0};
    std::atomic<std::uint32_t> faults_{0};
    std::atomic<bool> bypassedFlag_{false};

    // The pass-by: the source's frames as pulled (interleaved, a ring of kHistoryFrames), how many
    // were pulled in all, the next one to put out while passing by, and the output still to come
    // before a speed's glide is over.
    static constexpr std::uint64_t kHistoryFrames = 32768;
    const bool matchedRate_;
    std::vector<float> history_;
    std::uint64_t pulled_ = 0;
    bool bypassing_ = false;
    std::uint64_t rawCursor_ = 0;
    std::uint64_t glideLeft_ = 0;
};

} // namespace tq
