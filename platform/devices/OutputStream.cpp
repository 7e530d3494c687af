#include "platform/devices/OutputStream.hpp"

#include "platform/devices/PortAudioSystem.hpp"

#include <portaudio.h>

namespace tq {

struct OutputStreamCallbacks {
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags flags, void* self) {
        static_cast<OutputStream*>(self)->renderPeriod(static_cast<float**>(output), std::uint32_t(frames),
                                                       (flags & paOutputUnderflow) != 0);
        return paContinue;
    }
};

OutputStream::OutputStream(const OutputDevice& device, OutputSource& source, double sourceRate,
                           std::uint32_t sourceChannels, double speed, float volume)
    : device_(device) {
    if (device.outputs <= 0) throw DeviceError("Invalid output format.");
    converter_ = std::make_unique<RateConverter>(source, sourceRate, sourceChannels, device.rate,
                                                 std::uint32_t(device.outputs), speed, volume);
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
        // A stream whose JACK server died is left as it is: closing it would abort the process.
        // Only a started stream that went inactive by itself can have lost its server, so no
        // other is asked about (the question opens a client of its own).
        const bool suspect = started_ && Pa_IsStreamActive(stream_) != 1;
        if (!suspect || !PortAudioSystem::shared().streamServerGone(device_.index)) {
            if (started_) Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
        stream_ = nullptr;
    }
    if (counted_) PortAudioSystem::shared().streamClosed();
    counted_ = false;
}

std::chrono::steady_clock::time_point OutputStream::firstCallback() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(firstCallback_.load()));
}

void OutputStream::renderPeriod(float** out, std::uint32_t frames, bool underflow) {
    // The time first, so that a reader who sees a callback counted also sees when the first ran.
    if (callbacks_.load(std::memory_order_relaxed) == 0)
        firstCallback_.store(std::chrono::steady_clock::now().time_since_epoch().count());
    callbacks_.fetch_add(1, std::memory_order_release);
    if (underflow) underflows_.fetch_add(1, std::memory_order_relaxed);
    converter_->render(out, frames);
}

} // namespace tq
