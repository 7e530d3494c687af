#include "platform/devices/JackSessionHooks.hpp"

#include <jack/jack.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tq::jackhooks {
namespace {

std::atomic<bool> lostFlag{false};
std::atomic<bool> installedFlag{false};

// PortAudio's own process callback and shutdown notice, as it registered them last.
std::atomic<JackProcessCallback> processCallback{nullptr};
std::atomic<void*> processArgument{nullptr};
std::atomic<JackShutdownCallback> shutdownCallback{nullptr};
std::atomic<void*> shutdownArgument{nullptr};
std::atomic<JackXRunCallback> xrunCallback{nullptr};
std::atomic<void*> xrunArgument{nullptr};
std::atomic<JackSampleRateCallback> rateCallback{nullptr};
std::atomic<void*> rateArgument{nullptr};
// The client PortAudio registered its callbacks for last, and the one left behind (see
// leaveClientBehind()): the notices of any client but the current one are dropped, since what
// PortAudio registered with them is gone with its session.
std::atomic<jack_client_t*> currentClient{nullptr};
std::atomic<jack_client_t*> leftBehind{nullptr};

// The pump: whether it may call the callback now, and whether a call is under way (a Dekker pair,
// so that stopping it waits for a call in progress and no call starts after).
std::atomic<bool> pumpAllowed{false};
std::atomic<bool> pumpInCallback{false};
std::thread pumpThread;
std::atomic<bool> pumpQuit{false};

constexpr jack_nframes_t kPumpFrames = 256;
// What a lost client's ports read and write.
float lostScratch[8192];

// The realJack libjack functions.
struct RealJack {
    decltype(&jack_on_shutdown) onShutdown = nullptr;
    decltype(&jack_set_xrun_callback) setXRunCallback = nullptr;
    decltype(&jack_set_sample_rate_callback) setSampleRateCallback = nullptr;
    decltype(&jack_set_process_callback) setProcessCallback = nullptr;
    decltype(&jack_port_get_buffer) portGetBuffer = nullptr;
    decltype(&jack_deactivate) deactivate = nullptr;
    decltype(&jack_client_close) clientClose = nullptr;
    decltype(&jack_port_unregister) portUnregister = nullptr;
    decltype(&jack_port_disconnect) portDisconnect = nullptr;
    decltype(&jack_frame_time) frameTime = nullptr;
};
RealJack realJack;

void stopPump() {
    pumpAllowed.store(false);
    while (pumpInCallback.load())
        std::this_thread::yield();
}

bool isCurrent(void* client) {
    return client == currentClient.load();
}

void lostShutdown(void* client) {
    if (!isCurrent(client)) return;
    lostFlag.store(true);
    if (JackShutdownCallback notice = shutdownCallback.load()) notice(shutdownArgument.load());
}

int forwardXRun(void* client) {
    if (!isCurrent(client)) return 0;
    JackXRunCallback notice = xrunCallback.load();
    return notice ? notice(xrunArgument.load()) : 0;
}

int forwardSampleRate(jack_nframes_t rate, void* client) {
    if (!isCurrent(client)) return 0;
    JackSampleRateCallback notice = rateCallback.load();
    return notice ? notice(rate, rateArgument.load()) : 0;
}

void hookOnShutdown(jack_client_t* client, JackShutdownCallback callback, void* argument) {
    currentClient.store(client);
    shutdownCallback.store(callback);
    shutdownArgument.store(argument);
    realJack.onShutdown(client, &lostShutdown, client);
}

int hookSetXRunCallback(jack_client_t* client, JackXRunCallback callback, void* argument) {
    currentClient.store(client);
    xrunCallback.store(callback);
    xrunArgument.store(argument);
    return realJack.setXRunCallback(client, &forwardXRun, client);
}

int hookSetSampleRateCallback(jack_client_t* client, JackSampleRateCallback callback, void* argument) {
    currentClient.store(client);
    rateCallback.store(callback);
    rateArgument.store(argument);
    return realJack.setSampleRateCallback(client, &forwardSampleRate, client);
}

int hookSetProcessCallback(jack_client_t* client, JackProcessCallback callback, void* argument) {
    currentClient.store(client);
    processArgument.store(argument);
    processCallback.store(callback);
    return realJack.setProcessCallback(client, callback, argument);
}

void* hookPortGetBuffer(jack_port_t* port, jack_nframes_t frames) {
    if (lostFlag.load() && frames <= sizeof lostScratch / sizeof *lostScratch) return lostScratch;
    return realJack.portGetBuffer(port, frames);
}

jack_nframes_t hookFrameTime(const jack_client_t* client) {
    if (lostFlag.load()) return 0;
    return realJack.frameTime(client);
}

// PortAudio calls these two only to end its client, and asserts that they succeeded: a client that
// cannot be deactivated or closed (its server died, or it never fully joined one, as when
// descriptors ran short while it did) would end the process. What is the client's own is freed
// either way, so success is reported whatever the server said.
// A client left behind is neither: its process thread is inside code that may never return, and
// libjack would wait for (or cancel) that thread. It stays as it is until the process ends.
int hookDeactivate(jack_client_t* client) {
    // The callback must not run once the host starts to take itself apart.
    stopPump();
    processCallback.store(nullptr);
    if (client != leftBehind.load()) realJack.deactivate(client);
    return 0;
}

int hookClientClose(jack_client_t* client) {
    stopPump();
    processCallback.store(nullptr);
    if (client == currentClient.load()) currentClient.store(nullptr);
    jack_client_t* expected = client;
    if (!leftBehind.compare_exchange_strong(expected, nullptr)) realJack.clientClose(client);
    return 0;
}

int hookPortUnregister(jack_client_t* client, jack_port_t* port) {
    const int result = realJack.portUnregister(client, port);
    return lostFlag.load() ? 0 : result;
}

int hookPortDisconnect(jack_client_t* client, jack_port_t* port) {
    if (lostFlag.load()) return 0;
    return realJack.portDisconnect(client, port);
}

struct HookSlot {
    const char* name;
    void* replacement;
};

const HookSlot kHookSlots[] = {
    {"jack_on_shutdown", reinterpret_cast<void*>(&hookOnShutdown)},
    {"jack_set_xrun_callback", reinterpret_cast<void*>(&hookSetXRunCallback)},
    {"jack_set_sample_rate_callback", reinterpret_cast<void*>(&hookSetSampleRateCallback)},
    {"jack_set_process_callback", reinterpret_cast<void*>(&hookSetProcessCallback)},
    {"jack_port_get_buffer", reinterpret_cast<void*>(&hookPortGetBuffer)},
    {"jack_frame_time", reinterpret_cast<void*>(&hookFrameTime)},
    {"jack_deactivate", reinterpret_cast<void*>(&hookDeactivate)},
    {"jack_client_close", reinterpret_cast<void*>(&hookClientClose)},
    {"jack_port_unregister", reinterpret_cast<void*>(&hookPortUnregister)},
    {"jack_port_disconnect", reinterpret_cast<void*>(&hookPortDisconnect)},
};

#if defined(__x86_64__)
struct HookPatch {
    int patched = 0;
    bool found = false;
};

// Writes `value` into a slot of a table the loader may have made read-only after relocation.
bool writeHookSlot(void** slot, void* value, ElfW(Addr) relroStart, ElfW(Addr) relroEnd) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto address = reinterpret_cast<std::uintptr_t>(slot);
    void* start = reinterpret_cast<void*>(address & ~std::uintptr_t(page - 1));
    const bool readOnly = address >= relroStart && address < relroEnd;
    if (readOnly && ::mprotect(start, std::size_t(page), PROT_READ | PROT_WRITE) != 0) return false;
    __atomic_store_n(slot, value, __ATOMIC_SEQ_CST);
    if (readOnly) ::mprotect(start, std::size_t(page), PROT_READ);
    return true;
}

int hookPortAudio(dl_phdr_info* info, std::size_t, void* data) {
    auto* hooked = static_cast<HookPatch*>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libportaudio.so")) return 0;
    hooked->found = true;
    const ElfW(Addr) base = info->dlpi_addr;
    const ElfW(Dyn)* dynamic = nullptr;
    ElfW(Addr) relroStart = 0, relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(base + header.p_vaddr);
        if (header.p_type == PT_GNU_RELRO) {
            relroStart = base + header.p_vaddr;
            relroEnd = relroStart + header.p_memsz;
        }
    }
    if (!dynamic) return 1;
    // The loader may have relocated the dynamic section's addresses in place.
    const auto at = [base](ElfW(Addr) value) { return value < base ? value + base : value; };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela)* tables[2] = {nullptr, nullptr};
    std::size_t sizes[2] = {0, 0};
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(at(entry->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char*>(at(entry->d_un.d_ptr)); break;
        case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela)*>(at(entry->d_un.d_ptr)); break;
        case DT_PLTRELSZ: sizes[0] = entry->d_un.d_val; break;
        case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela)*>(at(entry->d_un.d_ptr)); break;
        case DT_RELASZ: sizes[1] = entry->d_un.d_val; break;
        default: break;
        }
    }
    if (!symbols || !names) return 1;
    for (int t = 0; t < 2; ++t) {
        if (!tables[t]) continue;
        for (std::size_t i = 0; i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela)& relocation = tables[t][i];
            const auto type = ELF64_R_TYPE(relocation.r_info);
            if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) continue;
            const char* name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
            for (const HookSlot& slot : kHookSlots)
                if (std::strcmp(name, slot.name) == 0 &&
                    writeHookSlot(reinterpret_cast<void**>(base + relocation.r_offset), slot.replacement,
                              relroStart, relroEnd))
                    ++hooked->patched;
        }
    }
    return 1;
}
#endif

bool findRealJack() {
    void* jack = ::dlopen("libjack.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!jack) return false;
    const auto find = [jack](auto& target, const char* name) {
        target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(::dlsym(jack, name));
        return target != nullptr;
    };
    const bool all = find(realJack.onShutdown, "jack_on_shutdown") &&
                     find(realJack.setXRunCallback, "jack_set_xrun_callback") &&
                     find(realJack.setSampleRateCallback, "jack_set_sample_rate_callback") &&
                     find(realJack.setProcessCallback, "jack_set_process_callback") &&
                     find(realJack.portGetBuffer, "jack_port_get_buffer") && find(realJack.frameTime, "jack_frame_time") &&
                     find(realJack.deactivate, "jack_deactivate") && find(realJack.clientClose, "jack_client_close") &&
                     find(realJack.portUnregister, "jack_port_unregister") &&
                     find(realJack.portDisconnect, "jack_port_disconnect");
    ::dlclose(jack);
    return all;
}

} // namespace

bool install() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__x86_64__)
        if (!findRealJack()) return;
        HookPatch hooked;
        dl_iterate_phdr(&hookPortAudio, &hooked);
        // Every import PortAudio has of these must lead here, or none may count on it.
        installedFlag.store(hooked.found && hooked.patched >= int(std::size(kHookSlots)));
#endif
    });
    return installedFlag.load();
}

bool installed() {
    return installedFlag.load();
}

bool sessionLost() {
    return lostFlag.load();
}

void markSessionLost() {
    lostFlag.store(true);
}

void clearSessionLost() {
    lostFlag.store(false);
}

bool leaveClientBehind() {
    if (!installedFlag.load()) return false;
    jack_client_t* client = currentClient.load();
    if (!client) return false;
    leftBehind.store(client);
    return true;
}

Pump::Pump() {
    if (!installedFlag.load() || !lostFlag.load() || !processCallback.load()) return;
    running_ = true;
    pumpQuit.store(false);
    pumpAllowed.store(true);
    pumpThread = std::thread([] {
        while (!pumpQuit.load()) {
            pumpInCallback.store(true);
            if (pumpAllowed.load())
                if (JackProcessCallback callback = processCallback.load())
                    callback(kPumpFrames, processArgument.load());
            pumpInCallback.store(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

Pump::~Pump() {
    if (!running_) return;
    stopPump();
    pumpQuit.store(true);
    pumpThread.join();
}

} // namespace tq::jackhooks
