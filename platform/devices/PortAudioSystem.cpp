#include "platform/devices/PortAudioSystem.hpp"

#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <algorithm>
#include <cstdlib>

namespace tq {
namespace {

std::string& jackClientName() {
    static std::string name = "Marrowdeck";
    return name;
}

} // namespace

PortAudioSystem& PortAudioSystem::shared() {
    static PortAudioSystem system;
    return system;
}

PortAudioSystem::~PortAudioSystem() {
    if (openStreams_ == 0) terminate();
}

void PortAudioSystem::setJackClientName(const std::string& name) {
    jackClientName() = name;
}

void PortAudioSystem::initialise() {
    if (stranded_) {
        // Initialising again would only count up the stranded session: keep its other devices.
        initialised_ = true;
        return;
    }
    // PortAudio keeps the pointer: the string lives as long as the process.
    PaJack_SetClientName(jackClientName().c_str());
    initialised_ = Pa_Initialize() == paNoError;
    devices_ = initialised_ ? readDevices() : std::vector<DeviceRecord>{};
    jackServer_.reset();
    const PaHostApiIndex jack = initialised_ ? Pa_HostApiTypeIdToHostApiIndex(paJACK) : -1;
    if (jack >= 0) {
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        jackServer_ = server ? server : "";
    }
}

bool PortAudioSystem::jackServerGone() const {
    if (!jackServer_) return false;
    const int options = JackNoStartServer | (jackServer_->empty() ? 0 : JackServerName);
    jack_client_t* probe = jackServer_->empty()
                               ? jack_client_open("tq-probe", jack_options_t(options), nullptr)
                               : jack_client_open("tq-probe", jack_options_t(options), nullptr,
                                                  jackServer_->c_str());
    if (!probe) return true;
    jack_client_close(probe);
    return false;
}

void PortAudioSystem::strand() {
    stranded_ = true;
    const std::string jackApi = Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paJACK))->name;
    std::erase_if(devices_, [&](const DeviceRecord& d) { return d.hostApi == jackApi; });
}

bool PortAudioSystem::streamServerGone(int deviceIndex) {
    if (!initialised_ || deviceIndex < 0 || deviceIndex >= Pa_GetDeviceCount()) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(deviceIndex);
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    if (!api || api->type != paJACK) return false;
    if (!stranded_ && jackServerGone()) strand();
    return stranded_;
}

void PortAudioSystem::terminate() {
    if (initialised_ && !stranded_ && jackServerGone()) strand();
    if (initialised_ && !stranded_) Pa_Terminate();
    initialised_ = false;
}

std::vector<DeviceRecord> PortAudioSystem::readDevices() const {
    std::vector<DeviceRecord> list;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        list.push_back(DeviceRecord{i, api && api->name ? api->name : "", info->name ? info->name : "",
                                    info->maxInputChannels, info->maxOutputChannels,
                                    info->defaultSampleRate});
    }
    return list;
}

std::optional<std::vector<DeviceRecord>> PortAudioSystem::refresh() {
    if (openStreams_ > 0) return std::nullopt;
    terminate();
    initialise();
    return devices_;
}

const std::vector<DeviceRecord>& PortAudioSystem::devices() {
    if (!initialised_) initialise();
    return devices_;
}

int PortAudioSystem::defaultDevice(bool input) {
    if (!initialised_) initialise();
    if (!initialised_) return -1;
    // PortAudio lists the JACK host API only when a server answered at initialisation.
    const PaHostApiIndex jack = stranded_ ? -1 : Pa_HostApiTypeIdToHostApiIndex(paJACK);
    if (jack >= 0) {
        const PaHostApiInfo* api = Pa_GetHostApiInfo(jack);
        if (api && api->deviceCount > 0) {
            const PaDeviceIndex device = input ? api->defaultInputDevice : api->defaultOutputDevice;
            if (device >= 0) return device;
        }
    }
    const PaDeviceIndex device = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    return device >= 0 ? device : -1;
}

bool PortAudioSystem::supportsOutput(int index, int channels, double rate) {
    if (!initialised_ || index < 0 || index >= Pa_GetDeviceCount() || channels <= 0) return false;
    PaStreamParameters output{};
    output.device = index;
    output.channelCount = channels;
    output.sampleFormat = paFloat32 | paNonInterleaved;
    output.suggestedLatency = Pa_GetDeviceInfo(index)->defaultLowOutputLatency;
    return Pa_IsFormatSupported(nullptr, &output, rate) == paFormatIsSupported;
}

} // namespace tq
