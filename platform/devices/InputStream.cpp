#include "platform/devices/InputStream.hpp"

#include "platform/devices/PortAudioSystem.hpp"
#include "platform/devices/RateConverter.hpp"

#include <portaudio.h>

#include <chrono>
#include <cstring>

namespace tq {

struct InputStreamCallbacks {
    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self) {
        auto* stream = static_cast<InputStream*>(self);
        stream->callbacks_.fetch_add(1, std::memory_order_relaxed);
        if (input) stream->ring_->push(static_cast<const float* const*>(input), std::uint32_t(frames));
        return paContinue;
    }
    static void finished(void* self) { static_cast<InputStream*>(self)->ended_.store(true); }
};

InputStream::InputStream(const InputDevice& device, Consumer consumer, std::function<void()> overflow)
    : device_(device), consumer_(std::move(consumer)), overflow_(std::move(overflow)) {
    if (device.inputs <= 0 || !(device.rate > 0)) throw DeviceError("Invalid input format.");
    const auto channels = std::uint32_t(device.inputs);
    // Two seconds of sixteen channels at least, whatever the device offers.
    ring_ = std::make_unique<InputRing>(channels, device.rate, 2.0, 16);
    buffer_ = std::make_unique<PcmBuffer>(PcmFormat::standard(device.rate, channels), InputRing::kSlotFrames);
    PaStreamParameters input{};
    input.device = device.index;
    input.channelCount = device.inputs;
    input.sampleFormat = paFloat32 | paNonInterleaved;
    const PaDeviceInfo* info =
        device.index >= 0 && device.index < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(device.index) : nullptr;
    input.suggestedLatency = info ? info->defaultLowInputLatency : 0;
    const PaError opened = Pa_OpenStream(&stream_, &input, nullptr, device.rate, paFramesPerBufferUnspecified,
                                         paClipOff, &InputStreamCallbacks::callback, this);
    if (opened != paNoError) {
        stream_ = nullptr;
        throw DeviceError(Pa_GetErrorText(opened));
    }
    PortAudioSystem::shared().streamOpened();
    counted_ = true;
    Pa_SetStreamFinishedCallback(stream_, &InputStreamCallbacks::finished);
    worker_ = std::thread([this] { work(); });
}

InputStream::~InputStream() {
    close();
}

void InputStream::start() {
    if (!stream_) throw DeviceError(Pa_GetErrorText(paBadStreamPtr));
    if (Pa_IsStreamStopped(stream_) == 0) Pa_StopStream(stream_);
    ended_ = false;
    const PaError started = Pa_StartStream(stream_);
    if (started != paNoError) throw DeviceError(Pa_GetErrorText(started));
}

void InputStream::pause() {
    if (stream_ && Pa_IsStreamStopped(stream_) == 0) Pa_StopStream(stream_);
}

bool InputStream::active() const {
    return stream_ && !ended_.load() && Pa_IsStreamActive(stream_) == 1;
}

void InputStream::close() {
    if (stream_) {
        // A stream whose JACK server died is left as it is: closing it would abort the process.
        // Only a stream that ended by itself can have lost its server, so a running one is not
        // asked about (the question opens a client of its own).
        const bool running = !ended_.load() && Pa_IsStreamActive(stream_) == 1;
        if (running || !PortAudioSystem::shared().streamServerGone(device_.index)) {
            Pa_AbortStream(stream_);
            Pa_CloseStream(stream_);
        }
        stream_ = nullptr;
    }
    if (counted_) PortAudioSystem::shared().streamClosed();
    counted_ = false;
    if (worker_.joinable()) {
        quit_ = true;
        worker_.join();
    }
}

void InputStream::drain() {
    for (InputRing::Slot slot = ring_->front(); slot.frames > 0; slot = ring_->front()) {
        for (std::uint32_t c = 0; c < ring_->channels(); ++c)
            std::memcpy(buffer_->channel(c), slot.channel(c), slot.frames * sizeof(float));
        buffer_->setFrameLength(slot.frames);
        ring_->pop();
        consumer_(*buffer_);
    }
}

void InputStream::work() {
    bool reported = false;
    // Polls rather than waits on a signal from the callback, which must not touch a lock; a few
    // milliseconds of latency are nothing beside the ring's two seconds.
    while (!quit_.load()) {
        drain();
        if (ring_->overflowed() && !reported) {
            reported = true;
            if (overflow_) overflow_();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    drain();
    if (ring_->overflowed() && !reported && overflow_) overflow_();
}

} // namespace tq
