#include "platform/devices/OutputStream.hpp"

#include "platform/devices/PortAudioSystem.hpp"

#include <portaudio.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

struct OutputStreamCallbacks {
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags flags, void* self) {
        static_cast<OutputStream*>(self)->renderPeriod(static_cast<float**>(output), std::uint32_t(frames),
                                                       (flags & paOutputUnderflow) != 0);
        return paContinue;
    }
    static std::size_t input(void* self, soxr_in_t* data, std::size_t requested) {
        return static_cast<OutputStream*>(self)->pullSource(data, requested);
    }
};

namespace {

// A speed change glides in over this much output.
constexpr double kSlewSeconds = 0.02;

double clampedSpeed(double speed) {
    if (!std::isfinite(speed)) return 1;
    return std::clamp(speed, OutputStream::kMinimumSpeed, OutputStream::kMaximumSpeed);
}

std::int64_t steadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace

double OutputStream::ioRatio(double sourceRate, double speed, double deviceRate) {
    return sourceRate * clampedSpeed(speed) / deviceRate;
}

OutputStream::OutputStream(const OutputDevice& device, OutputSource& source, double sourceRate,
                           std::uint32_t sourceChannels, double speed, float volume)
    : device_(device), source_(source), sourceRate_(sourceRate), sourceChannels_(sourceChannels),
      input_(PcmFormat::standard(sourceRate, sourceChannels), kSourceSlice),
      interleavedInput_(std::size_t(kSourceSlice) * sourceChannels, 0.0f),
      converted_(std::size_t(convertedCapacity_) * sourceChannels, 0.0f), appliedSpeed_(clampedSpeed(speed)),
      speed_(speed), volume_(volume) {
    if (!(device.rate > 0) || !std::isfinite(device.rate) || device.outputs <= 0 || sourceChannels == 0 ||
        !(sourceRate > 0) || !std::isfinite(sourceRate))
        throw DeviceError("Invalid output format.");

    // Variable-rate mode: the rates given are the largest io ratio the run may reach. Interleaved
    // on both sides: libsoxr's variable-rate engine mishandles split channels.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter_ = soxr_create(ioRatio(sourceRate, kMaximumSpeed, device.rate), 1, sourceChannels, &error, &io,
                             &quality, &runtime);
    if (error || !converter_) throw DeviceError(error ? error : "Could not create the rate converter.");
    error = soxr_set_io_ratio(converter_, ioRatio(sourceRate, appliedSpeed_, device.rate), 0);
    if (!error) error = soxr_set_input_fn(converter_, &OutputStreamCallbacks::input, this, kSourceSlice);
    if (error) {
        close();
        throw DeviceError(error);
    }
    prime();

    PaStreamParameters output{};
    output.device = device.index;
    output.channelCount = device.outputs;
    output.sampleFormat = paFloat32 | paNonInterleaved;
    const PaDeviceInfo* info =
        device.index >= 0 && device.index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(device.index) : nullptr;
    output.suggestedLatency = info ? info->defaultLowOutputLatency : 0;
    const PaError opened =
        Pa_OpenStream(&stream_, nullptr, &output, device.rate, paFramesPerBufferUnspecified, paClipOff,
                      &OutputStreamCallbacks::callback, this);
    if (opened != paNoError) {
        stream_ = nullptr;
        close();
        throw DeviceError(Pa_GetErrorText(opened));
    }
    PortAudioSystem::shared().streamOpened();
    counted_ = true;
    if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream_)) latency_ = streamInfo->outputLatency;
}

OutputStream::~OutputStream() {
    stop();
}

void OutputStream::start() {
    if (!stream_) throw DeviceError(Pa_GetErrorText(paBadStreamPtr));
    const PaError started = Pa_StartStream(stream_);
    if (started != paNoError) throw DeviceError(Pa_GetErrorText(started));
    started_ = true;
}

void OutputStream::stop() {
    if (stream_) {
        if (started_) Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
    }
    close();
}

void OutputStream::close() {
    if (converter_) soxr_delete(converter_);
    converter_ = nullptr;
    if (counted_) PortAudioSystem::shared().streamClosed();
    counted_ = false;
}

std::chrono::steady_clock::time_point OutputStream::firstCallback() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(firstCallback_.load()));
}

void OutputStream::prime() {
    // libsoxr grows its buffers on first need. Running it here on silence, through glides between
    // both ends of the speed range and at every request size a device may use, leaves nothing to
    // grow in the callback. What it holds afterwards is silence, heard as part of its delay.
    priming_ = true;
    const auto slew = std::size_t(kSlewSeconds * device_.rate);
    for (double speed : {kMaximumSpeed, kMinimumSpeed, kMaximumSpeed, 1.0, appliedSpeed_}) {
        soxr_set_io_ratio(converter_, ioRatio(sourceRate_, speed, device_.rate), slew);
        for (int round = 0; round < 4; ++round)
            for (std::uint32_t frames : {1u, 64u, 128u, 256u, 512u, 1024u, 2048u, 4096u, convertedCapacity_})
                soxr_output(converter_, converted_.data(), frames);
    }
    soxr_set_io_ratio(converter_, ioRatio(sourceRate_, appliedSpeed_, device_.rate), 0);
    priming_ = false;
}

std::size_t OutputStream::pullSource(const void** data, std::size_t requested) {
    const std::uint32_t frames =
        std::uint32_t(std::min<std::size_t>(std::max<std::size_t>(requested, 1), kSourceSlice));
    input_.setFrameLength(frames);
    PcmBufferList& list = input_.bufferList();
    if (priming_ || source_.render(frames, list) != 0) {
        periodFailed_ = !priming_;
        std::fill(interleavedInput_.begin(),
                  interleavedInput_.begin() + std::ptrdiff_t(frames * sourceChannels_), 0.0f);
    } else {
        for (std::uint32_t c = 0; c < sourceChannels_; ++c) {
            const float* from = input_.channel(c);
            float* to = interleavedInput_.data() + c;
            for (std::uint32_t i = 0; i < frames; ++i)
                to[std::size_t(i) * sourceChannels_] = from[i];
        }
    }
    *data = interleavedInput_.data();
    return frames;
}

void OutputStream::renderPeriod(float** out, std::uint32_t frames, bool underflow) {
    if (callbacks_.fetch_add(1, std::memory_order_relaxed) == 0) firstCallback_.store(steadyNow());
    if (underflow) underflows_.fetch_add(1, std::memory_order_relaxed);

    const double speed = clampedSpeed(speed_.load(std::memory_order_relaxed));
    if (speed != appliedSpeed_) {
        soxr_set_io_ratio(converter_, ioRatio(sourceRate_, speed, device_.rate),
                          std::size_t(kSlewSeconds * device_.rate));
        appliedSpeed_ = speed;
    }
    const float volume = volume_.load(std::memory_order_relaxed);
    const std::uint32_t outputs = std::uint32_t(device_.outputs);

    for (std::uint32_t offset = 0; offset < frames;) {
        const std::uint32_t n = std::min(frames - offset, convertedCapacity_);
        periodFailed_ = false;
        std::size_t done = soxr_output(converter_, converted_.data(), n);
        if (periodFailed_) done = 0;
        std::fill(converted_.begin() + std::ptrdiff_t(done * sourceChannels_),
                  converted_.begin() + std::ptrdiff_t(std::size_t(n) * sourceChannels_), 0.0f);
        const std::uint32_t stride = sourceChannels_;
        const float* frame = converted_.data();

        for (std::uint32_t d = 0; d < outputs; ++d) {
            float* target = out[d] + offset;
            if (sourceChannels_ == 1) {
                for (std::uint32_t i = 0; i < n; ++i)
                    target[i] = frame[i] * volume;
            } else if (outputs == 1) {
                // Every channel folds into the one output.
                const float share = volume / float(sourceChannels_);
                for (std::uint32_t i = 0; i < n; ++i) {
                    float sum = 0;
                    for (std::uint32_t c = 0; c < stride; ++c)
                        sum += frame[std::size_t(i) * stride + c];
                    target[i] = sum * share;
                }
            } else if (d < sourceChannels_) {
                for (std::uint32_t i = 0; i < n; ++i)
                    target[i] = frame[std::size_t(i) * stride + d] * volume;
            } else {
                std::fill(target, target + n, 0.0f);
            }
        }
        offset += n;
    }
    converterDelay_.store(soxr_delay(converter_) / device_.rate, std::memory_order_relaxed);
}

} // namespace tq
