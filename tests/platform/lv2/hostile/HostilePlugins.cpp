// Test fixtures: small LV2 plug-ins that misbehave, one way each, for the trial and the program to
// survive. Every one is a mono pass-through with the URI urn:brindlewick:test:hostile:<kind>, where
// <kind> is:
//   good                a well-behaved pass-through
//   crash-instantiate   raises SIGSEGV in instantiate()
//   crash-run           raises SIGSEGV in its third run()
//   huge-allocation     allocates and touches 16 GB in instantiate()
//   slow-instantiate    takes 30 s in instantiate()
//   nan-output          writes NaN once the noise reaches it
//   slow-run            takes 20 ms in every run()
//   hang-outside-trial  takes 30 s in instantiate(), but only outside the trial helper
//   refuse-outside-trial  fails instantiate() (returns null), but only outside the trial helper
//   crash-later         passes its own run, but a thread of its raises SIGSEGV 500 ms after
//                       instantiate(), while whatever comes next runs
//   hang-run-outside-trial  passes the trial; outside the trial helper its fourth run() never
//                       returns (nor can its thread be cancelled)
// The test build copies the library into one bundle per kind.
#include <lv2/core/lv2.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

enum class Kind {
    good,
    crashInstantiate,
    crashRun,
    hugeAllocation,
    slowInstantiate,
    nanOutput,
    slowRun,
    hangOutside,
    refuseOutside,
    crashLater,
    hangRunOutside
};

struct Plugin {
    Kind kind;
    const float* in = nullptr;
    float* out = nullptr;
    int runs = 0;
    volatile char* hoard = nullptr;
    bool inTrial = false;
};

bool inTrialHelper() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, "TonquillLV2Trial") == 0;
}

template <Kind kind>
LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
    if (kind == Kind::refuseOutside && !inTrialHelper()) return nullptr;
    auto* plugin = new Plugin{kind};
    plugin->inTrial = inTrialHelper();
    if (kind == Kind::crashInstantiate) std::raise(SIGSEGV);
    if (kind == Kind::hugeAllocation) {
        const std::size_t size = std::size_t(16) << 30;
        plugin->hoard = static_cast<volatile char*>(std::malloc(size));
        for (std::size_t i = 0; i < size; i += 4096)
            plugin->hoard[i] = 1;
    }
    if (kind == Kind::crashLater)
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::raise(SIGSEGV);
        }).detach();
    if (kind == Kind::slowInstantiate || (kind == Kind::hangOutside && !inTrialHelper()))
        std::this_thread::sleep_for(std::chrono::seconds(30));
    return plugin;
}

void connect(LV2_Handle handle, uint32_t port, void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (port == 0) plugin->in = static_cast<const float*>(data);
    if (port == 1) plugin->out = static_cast<float*>(data);
}

void activate(LV2_Handle) {}

void run(LV2_Handle handle, uint32_t frames) {
    auto* plugin = static_cast<Plugin*>(handle);
    ++plugin->runs;
    if (plugin->kind == Kind::crashRun && plugin->runs == 3) std::raise(SIGSEGV);
    if (plugin->kind == Kind::slowRun) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (plugin->kind == Kind::hangRunOutside && !plugin->inTrial && plugin->runs == 4) {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    for (uint32_t i = 0; i < frames; ++i) {
        const float sample = plugin->in[i];
        plugin->out[i] = plugin->kind == Kind::nanOutput && sample != 0.0f
                             ? std::numeric_limits<float>::quiet_NaN()
                             : sample;
    }
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    auto* plugin = static_cast<Plugin*>(handle);
    std::free(const_cast<char*>(plugin->hoard));
    delete plugin;
}

const void* extensionData(const char*) {
    return nullptr;
}

#define TQ_HOSTILE(kind, name)                                                                               \
    LV2_Descriptor {                                                                                         \
        "urn:brindlewick:test:hostile:" name, &instantiate<Kind::kind>, &connect, &activate, &run,           \
            &deactivate, &cleanup, &extensionData                                                            \
    }

const LV2_Descriptor descriptors[] = {
    TQ_HOSTILE(good, "good"),
    TQ_HOSTILE(crashInstantiate, "crash-instantiate"),
    TQ_HOSTILE(crashRun, "crash-run"),
    TQ_HOSTILE(hugeAllocation, "huge-allocation"),
    TQ_HOSTILE(slowInstantiate, "slow-instantiate"),
    TQ_HOSTILE(nanOutput, "nan-output"),
    TQ_HOSTILE(slowRun, "slow-run"),
    TQ_HOSTILE(hangOutside, "hang-outside-trial"),
    TQ_HOSTILE(refuseOutside, "refuse-outside-trial"),
    TQ_HOSTILE(crashLater, "crash-later"),
    TQ_HOSTILE(hangRunOutside, "hang-run-outside-trial"),
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : nullptr;
}
