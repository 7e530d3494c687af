#include "platform/devices/OutputStream.hpp"

#include "platform/devices/JackSessionHooks.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "platform/devices/StreamLink.hpp"

#include <portaudio.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace tq {

struct OutputStream::Link : StreamLink<OutputStream> {
    Link(OutputStream* owner, int channels) : StreamLink(owner), channels(channels) {}
    const int channels;
    // Where a callback that reached the owner is: outside (0), rendering (1), or given up while
    // rendering (2). Whoever moves it from 1 decides: the callback back to 0, or stop() to 2.
    std::atomic<int> phase{0};
};

namespace {

constexpr int kOutside = 0, kRendering = 1, kGivenUp = 2;

// A callback given up inside its source: its client was left behind with it, and what it would
// go back to in PortAudio may be gone. It stays here until the process ends.
[[noreturn]] void parkGivenUpCallback() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

struct OutputStreamCallbacks {
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags flags, void* data) {
        auto* link = static_cast<OutputStream::Link*>(data);
        auto** out = static_cast<float**>(output);
        if (OutputStream* self = link->enter()) {
            link->phase.store(kRendering);
            self->renderPeriod(out, std::uint32_t(frames), (flags & paOutputUnderflow) != 0);
            int rendering = kRendering;
            if (!link->phase.compare_exchange_strong(rendering, kOutside)) parkGivenUpCallback();
        } else
            for (int c = 0; c < link->channels; ++c)
                std::memset(out[c], 0, frames * sizeof(float));
        link->leave();
        return paContinue;
    }
};

namespace {

struct Opened {
    PaStream* stream = nullptr;
    double latency = 0;
    std::uint64_t session = 0;
};

// Sound thread: stops and closes a stream. One whose session ended meanwhile was closed with it.
// One whose JACK server died is closed with the server's part played by the session's hooks, or,
// without them, left as it is: closing it would abort the process. Only a started stream that went
// inactive by itself can have lost its server, so no other is asked about (the question opens a
// client of its own).
void closeOutputStream(PaStream* stream, int deviceIndex, std::uint64_t session,
                       const std::shared_ptr<OutputStream::Link>& link) {
    PortAudioSystem& system = PortAudioSystem::shared();
    if (!system.streamOfSession(session)) return;
    const bool stopped = Pa_IsStreamStopped(stream) == 1;
    const bool suspect = !stopped && Pa_IsStreamActive(stream) != 1;
    if (system.sessionLost() || !suspect || !system.streamServerGone(deviceIndex)) {
        const jackhooks::Pump pump;
        if (!stopped) (system.sessionLost() ? Pa_AbortStream : Pa_StopStream)(stream);
        Pa_CloseStream(stream);
    } else {
        // The stranded stream keeps its link for as long as the process runs.
        keepForever(link);
    }
    system.streamClosed();
}

std::unique_ptr<RateConverter> converterFor(const OutputDevice& device, OutputSource& source,
                                            double sourceRate, std::uint32_t sourceChannels, double speed,
                                            float volume) {
    if (device.outputs <= 0) throw DeviceError("Invalid output format.");
    return std::make_unique<RateConverter>(source, sourceRate, sourceChannels, device.rate,
                                           std::uint32_t(device.outputs), speed, volume);
}

} // namespace

OutputStream::OutputStream(const OutputDevice& device, OutputSource& source, double sourceRate,
                           std::uint32_t sourceChannels, double speed, float volume)
    : OutputStream(device, converterFor(device, source, sourceRate, sourceChannels, speed, volume)) {}

OutputStream::OutputStream(const OutputDevice& device, std::unique_ptr<RateConverter> converter)
    : device_(device), converter_(std::move(converter)) {
    if (device.outputs <= 0 || !converter_) throw DeviceError("Invalid output format.");
    // The callback cannot run before start(): a stream opened after this constructor gave up is
    // closed unstarted (the late answer below).
    link_ = std::make_shared<Link>(this, device.outputs);
    const Opened opened = PortAudioSystem::shared().call<Opened>(
        PortAudioSystem::kOpenDeadline,
        [device, link = link_] {
            PaStreamParameters output{};
            output.device = device.index;
            output.channelCount = device.outputs;
            output.sampleFormat = paFloat32 | paNonInterleaved;
            const PaDeviceInfo* info = device.index >= 0 && device.index < Pa_GetDeviceCount()
                                           ? Pa_GetDeviceInfo(device.index)
                                           : nullptr;
            output.suggestedLatency = info ? info->defaultLowOutputLatency : 0;
            Opened made;
            made.session = PortAudioSystem::shared().session();
            const PaError error =
                Pa_OpenStream(&made.stream, nullptr, &output, device.rate, paFramesPerBufferUnspecified,
                              paClipOff, &OutputStreamCallbacks::callback, link.get());
            if (error != paNoError) throw DeviceError(Pa_GetErrorText(error));
            PortAudioSystem::shared().streamOpened();
            if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(made.stream))
                made.latency = streamInfo->outputLatency;
            return made;
        },
        [device, link = link_](Opened& late) { closeOutputStream(late.stream, device.index, late.session, link); });
    stream_ = opened.stream;
    latency_ = opened.latency;
    session_ = opened.session;
}

OutputStream::~OutputStream() {
    stop();
    // The given-up callback is still inside the converter (and its source, which its owner keeps).
    if (stuck_) keepForever(std::shared_ptr<RateConverter>(std::move(converter_)));
}

void OutputStream::start() {
    if (!stream_) throw DeviceError(Pa_GetErrorText(paBadStreamPtr));
    PortAudioSystem::shared().call<bool>(PortAudioSystem::kOpenDeadline, [stream = stream_, session = session_] {
        if (!PortAudioSystem::shared().streamOfSession(session))
            throw DeviceError(std::string("The output device disconnected."));
        const PaError started = Pa_StartStream(stream);
        if (started != paNoError) throw DeviceError(Pa_GetErrorText(started));
        return true;
    });
}

void OutputStream::stop(std::chrono::milliseconds callbackLimit) {
    if (!stream_) return;
    PaStream* stream = std::exchange(stream_, nullptr);
    // A callback still inside the source past the limit (a plug-in that does not return) is given
    // up: stopping or closing the stream would wait for it. What it reads stays (stuck()).
    if (!link_->cut(callbackLimit)) {
        int rendering = kRendering;
        if (link_->phase.compare_exchange_strong(rendering, kGivenUp)) {
            stuck_ = true;
            keepForever(link_);
            PortAudioSystem::shared().post([index = device_.index, session = session_] {
                PortAudioSystem::shared().leaveStuckStream(index, session);
            });
            return;
        }
        link_->cut();
    }
    try {
        PortAudioSystem::shared().call<bool>(PortAudioSystem::kStopDeadline,
                                             [stream, index = device_.index, session = session_, link = link_] {
                                                 closeOutputStream(stream, index, session, link);
                                                 return true;
                                             });
    } catch (const DeviceError&) {
        // The server did not answer in time: the close finishes on the sound thread when it does.
    }
}

bool OutputStream::lost() const {
    if (!stream_) return false;
    PortAudioSystem& system = PortAudioSystem::shared();
    if (system.sessionLost()) return true;
    // The session that held the stream ended (it was closed with it); asked on the sound thread,
    // answered by a later call.
    if (!sessionAsked_->exchange(true))
        system.post([session = session_, ended = sessionEnded_, asked = sessionAsked_] {
            if (!PortAudioSystem::shared().streamOfSession(session)) ended->store(true);
            asked->store(false);
        });
    return sessionEnded_->load();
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
