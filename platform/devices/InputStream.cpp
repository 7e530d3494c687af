#include "platform/devices/InputStream.hpp"

#include "platform/devices/JackSessionHooks.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "platform/devices/RateConverter.hpp"
#include "platform/devices/StreamLink.hpp"

#include <portaudio.h>

#include <chrono>
#include <cstring>
#include <utility>

namespace tq {

struct InputStream::Link : StreamLink<InputStream> {
    using StreamLink::StreamLink;
};

struct InputStreamCallbacks {
    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* data) {
        auto* link = static_cast<InputStream::Link*>(data);
        if (InputStream* stream = link->enter()) {
            stream->callbacks_.fetch_add(1, std::memory_order_relaxed);
            if (input) stream->ring_->push(static_cast<const float* const*>(input), std::uint32_t(frames));
        }
        link->leave();
        return paContinue;
    }
    static void finished(void* data) {
        auto* link = static_cast<InputStream::Link*>(data);
        if (InputStream* stream = link->enter()) stream->ended_.store(true);
        link->leave();
    }
};

namespace {

// Sound thread: aborts and closes a stream. One whose JACK server died is left as it is: closing it
// would abort the process. Only a stream that ended by itself can have lost its server, so a
// running one is not asked about (the question opens a client of its own).
void closeStream(PaStream* stream, int deviceIndex, std::uint64_t session, bool ended,
                 const std::shared_ptr<InputStream::Link>& link) {
    PortAudioSystem& system = PortAudioSystem::shared();
    // A lost session's end closed it already.
    if (!system.streamOfSession(session)) return;
    const bool running = !ended && Pa_IsStreamActive(stream) == 1;
    if (system.sessionLost() || running || !system.streamServerGone(deviceIndex)) {
        // A dead server's part is played by the session's hooks.
        const jackhooks::Pump pump;
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
    } else {
        // The stranded stream keeps its link for as long as the process runs.
        keepForever(link);
    }
    system.streamClosed();
}

} // namespace

InputStream::InputStream(const InputDevice& device, Consumer consumer, std::function<void()> overflow)
    : device_(device), consumer_(std::move(consumer)), overflow_(std::move(overflow)),
      paActive_(std::make_shared<ActiveWord>()) {
    if (device.inputs <= 0 || !(device.rate > 0)) throw DeviceError("Invalid input format.");
    const auto channels = std::uint32_t(device.inputs);
    // Two seconds of sixteen channels at least, whatever the device offers.
    ring_ = std::make_unique<InputRing>(channels, device.rate, 2.0, 16);
    buffer_ = std::make_unique<PcmBuffer>(PcmFormat::standard(device.rate, channels), InputRing::kSlotFrames);
    link_ = std::make_shared<Link>(this);
    using Opened = std::pair<PaStream*, std::uint64_t>;
    const Opened opened = PortAudioSystem::shared().call<Opened>(
        PortAudioSystem::kOpenDeadline,
        [device, link = link_] {
            PaStreamParameters input{};
            input.device = device.index;
            input.channelCount = device.inputs;
            input.sampleFormat = paFloat32 | paNonInterleaved;
            const PaDeviceInfo* info = device.index >= 0 && device.index < Pa_GetDeviceCount()
                                           ? Pa_GetDeviceInfo(device.index)
                                           : nullptr;
            input.suggestedLatency = info ? info->defaultLowInputLatency : 0;
            PaStream* stream = nullptr;
            const PaError opened =
                Pa_OpenStream(&stream, &input, nullptr, device.rate, paFramesPerBufferUnspecified, paClipOff,
                              &InputStreamCallbacks::callback, link.get());
            if (opened != paNoError) throw DeviceError(Pa_GetErrorText(opened));
            PortAudioSystem::shared().streamOpened();
            Pa_SetStreamFinishedCallback(stream, &InputStreamCallbacks::finished);
            return Opened(stream, PortAudioSystem::shared().session());
        },
        [device, link = link_](Opened& late) { closeStream(late.first, device.index, late.second, true, link); });
    stream_ = opened.first;
    session_ = opened.second;
    worker_ = std::thread([this] { work(); });
}

InputStream::~InputStream() {
    close();
}

void InputStream::start() {
    if (!stream_) throw DeviceError(Pa_GetErrorText(paBadStreamPtr));
    ended_ = false;
    PortAudioSystem::shared().call<bool>(PortAudioSystem::kOpenDeadline,
                                         [stream = stream_, session = session_, active = paActive_] {
                                             if (!PortAudioSystem::shared().streamOfSession(session))
                                                 throw DeviceError(Pa_GetErrorText(paDeviceUnavailable));
                                             if (Pa_IsStreamStopped(stream) == 0) Pa_StopStream(stream);
                                             const PaError started = Pa_StartStream(stream);
                                             if (started != paNoError)
                                                 throw DeviceError(Pa_GetErrorText(started));
                                             active->active.store(true);
                                             return true;
                                         });
    started_ = true;
}

void InputStream::pause() {
    if (!stream_) return;
    started_ = false;
    try {
        PortAudioSystem::shared().call<bool>(PortAudioSystem::kStopDeadline,
                                             [stream = stream_, session = session_, active = paActive_] {
                                                 PortAudioSystem& system = PortAudioSystem::shared();
                                                 // A stream of a lost session is only closed.
                                                 if (system.streamOfSession(session) && !system.sessionLost() &&
                                                     Pa_IsStreamStopped(stream) == 0)
                                                     Pa_StopStream(stream);
                                                 active->active.store(false);
                                                 return true;
                                             });
    } catch (const DeviceError&) {
        // The stop finishes on the sound thread when the server answers.
    }
}

bool InputStream::active() const {
    if (!stream_ || !started_ || ended_.load()) return false;
    // The answer to the question asked now comes with a later call; one question at a time.
    if (!paActive_->asked.exchange(true))
        PortAudioSystem::shared().post([stream = stream_, session = session_, active = paActive_] {
            active->active.store(PortAudioSystem::shared().streamOfSession(session) &&
                                 Pa_IsStreamActive(stream) == 1);
            active->asked.store(false);
        });
    return paActive_->active.load();
}

void InputStream::close() {
    if (stream_) {
        PaStream* stream = std::exchange(stream_, nullptr);
        started_ = false;
        try {
            PortAudioSystem::shared().call<bool>(
                PortAudioSystem::kStopDeadline,
                [stream, index = device_.index, session = session_, ended = ended_.load(), link = link_] {
                    closeStream(stream, index, session, ended, link);
                    return true;
                });
        } catch (const DeviceError&) {
            // The server did not answer in time: the close finishes on the sound thread when it does.
        }
        link_->cut();
    }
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
