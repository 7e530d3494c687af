#include "platform/devices/PortAudioSystem.hpp"

#include "platform/devices/JackSessionHooks.hpp"
#include "platform/devices/RateConverter.hpp"

#include <jack/jack.h>
#include <pa_jack.h>
#include <portaudio.h>

#include <dirent.h>
#include <sys/resource.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <unistd.h>
#include <vector>

namespace tq {
namespace {

std::string& jackClientName() {
    static std::string name = "Marrowdeck";
    return name;
}

std::atomic<bool>& deviceFreeFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

// Ends the session when the process ends (the system itself is never destroyed: a sound thread
// left to a stalled server may still touch it).
struct EndAtExit {
    ~EndAtExit() { PortAudioSystem::shared().end(); }
};

std::set<int> openDescriptors() {
    std::set<int> open;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder))
            if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
        ::closedir(folder);
    }
    return open;
}

// libjack opens its client's sockets to the server without close-on-exec, so every helper the
// program starts later (an encoder, the VST3 host) inherits them. A helper that outlives its parent
// then keeps the client's sockets open: the server cannot see that the client went, waits for the
// answer to each notification it sends it until its time-out, and every other client's open and
// close waits behind those. So whatever a JACK call opened is marked close-on-exec at once.
template <class Work> auto closingOnExec(Work work) {
    const std::set<int> before = openDescriptors();
    auto result = work();
    for (const int fd : openDescriptors()) {
        if (before.count(fd)) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    return result;
}

// Whether `count` more descriptors can be had now. Without them libjack fails as if no server
// were running (and some of its ways out of such a failure do not survive it).
bool descriptorsFree(int count) {
    std::vector<int> taken;
    taken.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) break;
        taken.push_back(fd);
    }
    const bool enough = int(taken.size()) == count;
    for (const int fd : taken)
        ::close(fd);
    return enough;
}

} // namespace

bool PortAudioSystem::descriptorsFree() {
    return tq::descriptorsFree(kSessionDescriptors);
}

bool PortAudioSystem::descriptorsFree(int count) {
    return tq::descriptorsFree(count);
}

int PortAudioSystem::descriptorsNeeded() const {
    return initialised_.load() && !stranded_.load() && !jackhooks::sessionLost() ? kStreamDescriptors
                                                                                  : kSessionDescriptors;
}

std::pair<int, int> PortAudioSystem::descriptorsLeft() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {-1, -1};
    const int most = int(std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 30));
    // The listing's own descriptor is among those it lists; with none free it cannot be read.
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return {0, most};
    int open = -1;
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.') ++open;
    ::closedir(folder);
    return {std::max(0, most - open), most};
}

void throwNotResponding() {
    throw DeviceError(PortAudioSystem::kNotResponding);
}

struct PortAudioSystem::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    bool ended = false;
};

PortAudioSystem& PortAudioSystem::shared() {
    static PortAudioSystem* system = new PortAudioSystem();
    static EndAtExit ender;
    return *system;
}

void PortAudioSystem::setJackClientName(const std::string& name) {
    jackClientName() = name;
}

void PortAudioSystem::setDeviceFree(bool free) {
    deviceFreeFlag() = free;
}

bool PortAudioSystem::deviceFree() {
    return deviceFreeFlag().load();
}

bool PortAudioSystem::onSoundThread() const {
    return threadID_.load() == std::this_thread::get_id();
}

void PortAudioSystem::enqueue(std::function<void()> work) {
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard lock(startMutex_);
        if (!queue_) {
            queue_ = std::make_shared<Queue>();
            // The thread holds the queue itself, so that a thread left to a stalled server after
            // the end never reads freed memory.
            std::thread([this, queue = queue_] {
                threadID_ = std::this_thread::get_id();
                std::unique_lock lock(queue->mutex);
                for (;;) {
                    queue->wake.wait(lock, [&] { return !queue->work.empty(); });
                    std::function<void()> next = std::move(queue->work.front());
                    queue->work.pop_front();
                    if (!next) return; // the end
                    lock.unlock();
                    next();
                    lock.lock();
                }
            }).detach();
        }
        queue = queue_;
    }
    std::lock_guard lock(queue->mutex);
    if (queue->ended) throwNotResponding();
    queue->work.push_back(std::move(work));
    queue->wake.notify_one();
}

void PortAudioSystem::post(std::function<void()> work) {
    try {
        enqueue(std::move(work));
    } catch (const DeviceError&) {
        // After the end nothing runs any more.
    }
}

bool PortAudioSystem::end(std::chrono::milliseconds deadline) {
    {
        std::lock_guard lock(startMutex_);
        if (!queue_) return true;
    }
    {
        std::lock_guard lock(queue_->mutex);
        if (queue_->ended) return true;
    }
    bool ended = true;
    try {
        call<bool>(deadline, [this] {
            // A client whose server went is left to the process's end: libjack's own state may
            // be gone by now, and ending such a client needs it.
            if (openStreams_ == 0 && !endsLostSession()) terminate();
            return true;
        });
    } catch (const DeviceError&) {
        ended = false;
    }
    std::lock_guard lock(queue_->mutex);
    if (!queue_->ended) {
        queue_->ended = true;
        queue_->work.push_back({});
        queue_->wake.notify_one();
    }
    return ended && !threadLeftBehind_.load();
}

int PortAudioSystem::addListener(Listener listener) {
    std::lock_guard lock(listenersMutex_);
    listeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void PortAudioSystem::removeListener(int key) {
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [key](const auto& entry) { return entry.first == key; });
}

void PortAudioSystem::publish() {
    listing_.serial = ++serial_;
    std::lock_guard lock(listenersMutex_);
    for (const auto& [key, listener] : listeners_)
        listener(listing_);
}

void PortAudioSystem::initialise() {
    if (deviceFree()) {
        initialised_ = true;
        listing_ = {};
        publish();
        return;
    }
    if (stranded_) {
        // Initialising again would only count up the stranded session: keep its other devices.
        initialised_ = true;
        publish();
        return;
    }
    // PortAudio keeps the pointer: the string lives as long as the process. libjack removes any
    // socket file named after a new client before it makes the client's own, and a server's socket
    // is named the same way: a client named as its server would remove the server's socket, after
    // which no other client (nor this process's next session) could join that server.
    static std::string clientName;
    const char* serverName = std::getenv("JACK_DEFAULT_SERVER");
    clientName = jackClientName();
    if (clientName == (serverName && *serverName ? serverName : "default")) clientName += "-client";
    PaJack_SetClientName(clientName.c_str());
    // Too few descriptors: no session now (the devices stay as they were listed); the next call
    // that needs one begins it.
    if (!descriptorsFree()) {
        initialised_ = false;
        return;
    }
    // The hooks must be in place before the JACK host registers its callbacks (loading the library
    // first, where it is loaded on first use).
    (void)Pa_GetVersion();
    jackhooks::install();
    jackhooks::clearSessionLost();
    initialised_ = closingOnExec([] { return Pa_Initialize(); }) == paNoError;
    jackServer_.reset();
    const PaHostApiIndex jack = initialised_ ? Pa_HostApiTypeIdToHostApiIndex(paJACK) : -1;
    if (jack >= 0) {
        const char* server = std::getenv("JACK_DEFAULT_SERVER");
        jackServer_ = server ? server : "";
    }
    listing_ = initialised_ ? readListing() : DeviceListing{};
    publish();
}

void PortAudioSystem::ensureInitialised() {
    // A session whose server went is ended (its streams with it) and a new one begun, which joins
    // the server if it is back.
    if (initialised_ && endsLostSession()) terminate();
    if (!initialised_) initialise();
}

void PortAudioSystem::leaveStuckStream(int deviceIndex, std::uint64_t session) {
    threadLeftBehind_ = true;
    if (!streamOfSession(session) || deviceFree()) return;
    const PaDeviceInfo* info =
        deviceIndex >= 0 && deviceIndex < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(deviceIndex) : nullptr;
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    if (api && api->type == paJACK && jackhooks::leaveClientBehind()) jackhooks::markSessionLost();
}

bool PortAudioSystem::endsLostSession() const {
    return jackhooks::installed() && jackhooks::sessionLost() && !deviceFree();
}

bool PortAudioSystem::sessionLost() const {
    return jackhooks::sessionLost();
}

bool PortAudioSystem::streamOfSession(std::uint64_t session) const {
    return initialised_ && session == session_;
}

bool PortAudioSystem::jackServerGone() const {
    if (!jackServer_) return false;
    // A probe that cannot have its descriptors says nothing about the server.
    if (!descriptorsFree()) return false;
    const int options = JackNoStartServer | (jackServer_->empty() ? 0 : JackServerName);
    jack_client_t* probe = closingOnExec([&] {
        return jackServer_->empty()
                   ? jack_client_open("tq-probe", jack_options_t(options), nullptr)
                   : jack_client_open("tq-probe", jack_options_t(options), nullptr, jackServer_->c_str());
    });
    if (!probe) return true;
    jack_client_close(probe);
    return false;
}

void PortAudioSystem::strand() {
    stranded_ = true;
    const std::string jackApi = Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paJACK))->name;
    std::erase_if(listing_.devices, [&](const DeviceRecord& d) { return d.hostApi == jackApi; });
    // The JACK host's defaults went with its devices.
    listing_.defaultInput = Pa_GetDefaultInputDevice();
    listing_.defaultOutput = Pa_GetDefaultOutputDevice();
    for (int* device : {&listing_.defaultInput, &listing_.defaultOutput}) {
        const bool listed = std::any_of(listing_.devices.begin(), listing_.devices.end(),
                                        [&](const DeviceRecord& d) { return d.index == *device; });
        if (!listed) *device = -1;
    }
    publish();
}

bool PortAudioSystem::streamServerGone(int deviceIndex) {
    if (!initialised_ || deviceFree() || deviceIndex < 0 || deviceIndex >= Pa_GetDeviceCount()) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(deviceIndex);
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    if (!api || api->type != paJACK) return false;
    if (!stranded_ && jackServerGone()) {
        // With the hooks in place the session can end as any other: its stream is closed.
        if (jackhooks::installed()) {
            jackhooks::markSessionLost();
            return false;
        }
        strand();
    }
    return stranded_;
}

void PortAudioSystem::terminate() {
    if (deviceFree()) {
        initialised_ = false;
        return;
    }
    if (initialised_ && endsLostSession()) {
        // PortAudio closes the streams still open; their owners learn it from the session's number.
        {
            jackhooks::Pump pump;
            Pa_Terminate();
        }
        jackhooks::clearSessionLost();
        openStreams_ = 0;
        initialised_ = false;
        ++session_;
        return;
    }
    if (initialised_ && !stranded_ && jackServerGone()) {
        if (jackhooks::installed()) {
            jackhooks::markSessionLost();
            terminate();
            return;
        }
        strand();
    }
    if (initialised_ && !stranded_) Pa_Terminate();
    initialised_ = false;
    ++session_;
}

DeviceListing PortAudioSystem::readListing() const {
    DeviceListing listing;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        listing.devices.push_back(DeviceRecord{i, api && api->name ? api->name : "",
                                               info->name ? info->name : "", info->maxInputChannels,
                                               info->maxOutputChannels, info->defaultSampleRate});
    }
    // PortAudio lists the JACK host API only when a server answered at initialisation.
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    const PaHostApiInfo* jackApi = jack >= 0 ? Pa_GetHostApiInfo(jack) : nullptr;
    for (const bool input : {true, false}) {
        PaDeviceIndex device = -1;
        if (jackApi && jackApi->deviceCount > 0)
            device = input ? jackApi->defaultInputDevice : jackApi->defaultOutputDevice;
        if (device < 0) device = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        (input ? listing.defaultInput : listing.defaultOutput) = device >= 0 ? device : -1;
    }
    return listing;
}

std::optional<std::vector<DeviceRecord>> PortAudioSystem::refresh() {
    std::optional<DeviceListing> listing = refreshListing();
    if (!listing) return std::nullopt;
    return std::move(listing->devices);
}

std::optional<DeviceListing> PortAudioSystem::refreshListing() {
    return call<std::optional<DeviceListing>>(kListDeadline, [this]() -> std::optional<DeviceListing> {
        if (openStreams_ > 0 && !endsLostSession()) return std::nullopt;
        terminate();
        initialise();
        return listing_;
    });
}

void PortAudioSystem::refreshInBackground() {
    post([this] {
        if (openStreams_ > 0 && !endsLostSession()) {
            // The list in hand stays valid: say so again, so that a waiting caller hears.
            ensureInitialised();
            publish();
            return;
        }
        terminate();
        initialise();
    });
}

std::vector<DeviceRecord> PortAudioSystem::devices() {
    return call<std::vector<DeviceRecord>>(kListDeadline, [this] {
        ensureInitialised();
        return listing_.devices;
    });
}

int PortAudioSystem::defaultDevice(bool input) {
    return call<int>(kListDeadline, [this, input] {
        ensureInitialised();
        if (!initialised_) return -1;
        return input ? listing_.defaultInput : listing_.defaultOutput;
    });
}

bool PortAudioSystem::supportsOutput(int index, int channels, double rate) {
    return call<bool>(kOpenDeadline, [this, index, channels, rate] {
        if (!initialised_ || deviceFree() || index < 0 || index >= Pa_GetDeviceCount() || channels <= 0)
            return false;
        PaStreamParameters output{};
        output.device = index;
        output.channelCount = channels;
        output.sampleFormat = paFloat32 | paNonInterleaved;
        output.suggestedLatency = Pa_GetDeviceInfo(index)->defaultLowOutputLatency;
        return Pa_IsFormatSupported(nullptr, &output, rate) == paFormatIsSupported;
    });
}

} // namespace tq
