// Nothing on the render thread allocates or locks: this program replaces malloc and friends and
// pthread_mutex_lock with counting traps. The trap arms itself on the render thread at the first
// source render of a run and stays armed there, so it covers the rack steps, the rate converter,
// the channel mapping and the rest of every later period.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "DevicesTestSupport.hpp"
#include "main/devices/LiveRackPlayer.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "tests/support/TestSignals.hpp"

#include <QSettings>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <pthread.h>
#include <thread>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
thread_local bool trapArmed = false;
// Counting stops before the stream is stopped: the render thread's own exit is not a callback.
std::atomic<bool> counting{false};
std::atomic<int> trapped{0};
std::atomic<int> lockedOnRenderThread{0};
inline void note() {
    if (trapArmed && counting) trapped.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" {
void* malloc(size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    note();
    return __libc_realloc(p, n);
}
void free(void* p) {
    note();
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) {
    note();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    note();
    *out = __libc_memalign(alignment, n);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (trapArmed && counting) lockedOnRenderThread.fetch_add(1, std::memory_order_relaxed);
    return real(mutex);
}
}

using namespace tq;
using namespace std::chrono_literals;

namespace {

// Arms the trap on the render thread, then renders the real state.
class Trapped final : public OutputSource {
  public:
    explicit Trapped(LiveRenderState& state) : state_(state) {}
    int render(uint32_t frames, PcmBufferList& buffers) override {
        trapArmed = true;
        return state_.fill(frames, buffers);
    }

  private:
    LiveRenderState& state_;
};

class RealTime : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        PortAudioSystem::setJackClientName("tq-trap-" + std::to_string(getpid()));
    }

    // Plays two seconds of noise through the steps, converting 44.1 kHz to the server's 48 kHz at
    // speed 1.3 with a speed and volume change midway; returns (allocations, locks) on the render
    // thread.
    std::pair<int, int> play(std::vector<std::unique_ptr<LiveRackStep>> steps) {
        QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
        AudioHardware hardware(&settings);
        Samples noise = test::sine(440, 44100, 88200, 0.3);
        for (size_t i = 0; i < noise.size(); i += 7)
            noise[i] *= -0.5f;
        LiveRenderState state(AudioClip::fromSamples({noise, noise}, 44100), 0, true, std::move(steps), 0);
        Trapped source(state);
        const int allocationsBefore = trapped.load(), locksBefore = lockedOnRenderThread.load();
        auto stream = hardware.configureOutput(source, 44100, 2, 1.3, 0.8f);
        counting = true;
        stream->start();
        std::this_thread::sleep_for(600ms);
        stream->setSpeed(0.7);
        stream->setVolume(0.4f);
        std::this_thread::sleep_for(600ms);
        EXPECT_GT(stream->callbacks(), 20u);
        EXPECT_GT(state.rendered(), 4410);
        EXPECT_FALSE(state.failed());
        counting = false;
        stream->stop();
        return {trapped.load() - allocationsBefore, lockedOnRenderThread.load() - locksBefore};
    }

    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(RealTime, BuiltinEffects) {
    const PcmFormat format = PcmFormat::standard(44100, 2);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    for (EffectKind kind : liveBuiltinKinds())
        steps.push_back(std::make_unique<LiveRackStep>(RackEffect(kind), format, nullptr, nullptr));
    // One of them fading out while the run plays.
    RackEffect off(EffectKind::chorus);
    off.enabled = false;
    steps.push_back(std::make_unique<LiveRackStep>(RackEffect(EffectKind::chorus), format, nullptr, nullptr));
    steps.back()->update(off, false);
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTime, LV2Step) {
    auto unit = std::shared_ptr<EffectUnit>(LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay"));
    ASSERT_TRUE(unit);
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*unit);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(std::make_unique<LiveRackStep>(slot, PcmFormat::standard(44100, 2), unit, nullptr));
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTime, VST3GainFixture) {
    const RackEffect gain = devicestest::installedVST3(folder, "TqGain", TQ_GAIN_CLASS);
    LiveVSTStore store;
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(
        std::make_unique<LiveRackStep>(gain, PcmFormat::standard(44100, 2), nullptr, store.ready(gain)));
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}
