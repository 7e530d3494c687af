#include "platform/devices/PortAudioSystem.hpp"

#include <pa_jack.h>
#include <portaudio.h>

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
    // PortAudio keeps the pointer: the string lives as long as the process.
    PaJack_SetClientName(jackClientName().c_str());
    initialised_ = Pa_Initialize() == paNoError;
    devices_ = initialised_ ? readDevices() : std::vector<DeviceRecord>{};
}

void PortAudioSystem::terminate() {
    if (initialised_) Pa_Terminate();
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
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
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
