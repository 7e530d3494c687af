// Live playback: the render path's cost per device period (fill and conversion), the time from
// togglePlay() to the first callback against a bare re-initialisation and stream start, and
// underflows of a long run on a private JACK server with 128-frame periods. See NOTES.md.
//
// Run with a JACK server answering (the dummy backend is enough): tools/run-tests starts one, or
//   jackd --no-realtime -d dummy -r 48000 -p 256 &
// The underflow run starts its own server and lasts TQ_BENCH_SECONDS (default 60) seconds.
#include "platform/lv2/LV2Unit.hpp"

#include "main/devices/LiveRenderState.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/OutputStream.hpp"
#include "platform/devices/PortAudioSystem.hpp"

#include <QGuiApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace tq;
using Clock = std::chrono::steady_clock;

namespace {

// Two seconds of a stereo tone with noise-like detail at 44.1 kHz.
AudioClip material() {
    Samples left(88200), right(88200);
    std::uint32_t seed = 1;
    for (size_t i = 0; i < left.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(seed >> 8) / float(1 << 24) - 0.5f;
        left[i] = 0.3f * std::sin(0.0627f * float(i)) + 0.1f * noise;
        right[i] = 0.3f * std::sin(0.0411f * float(i)) - 0.1f * noise;
    }
    return AudioClip::fromSamples({left, right}, 44100);
}

std::vector<std::unique_ptr<LiveRackStep>> stepsFor(int which) {
    const PcmFormat format = PcmFormat::standard(44100, 2);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    if (which == 1)
        for (EffectKind kind : liveBuiltinKinds())
            steps.push_back(std::make_unique<LiveRackStep>(RackEffect(kind), format, nullptr, nullptr));
    if (which == 2) {
        std::shared_ptr<EffectUnit> unit(LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay"));
        RackEffect slot(EffectKind::audioUnit);
        slot.plugin = describeRackUnit(*unit);
        steps.push_back(std::make_unique<LiveRackStep>(slot, format, unit, nullptr));
    }
    return steps;
}

// One 48 kHz device period of 1024 frames (21.3 ms) rendered from a 44.1 kHz clip through the
// steps: 0 none, 1 all 18 built-in effects, 2 one mda LV2 plug-in.
void FillAndConvert(benchmark::State& state) {
    LiveRenderState render(material(), 0, true, stepsFor(int(state.range(0))), 0);
    RateConverter converter(render, 44100, 2, 48000, 2, 1, 1);
    std::vector<float> left(1024), right(1024);
    float* outputs[2] = {left.data(), right.data()};
    for (auto _ : state) {
        converter.render(outputs, 1024);
        benchmark::DoNotOptimize(left.data());
    }
    // Time per period as a share of the period it fills.
    state.counters["share_of_period_pct"] = benchmark::Counter(
        1024.0 / 48000.0 / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FillAndConvert)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"steps"})->Unit(benchmark::kMicrosecond);

class Silence final : public OutputSource {
  public:
    int render(std::uint32_t frames, PcmBufferList& buffers) override {
        for (std::uint32_t c = 0; c < buffers.count(); ++c)
            std::fill(buffers[c].data, buffers[c].data + frames, 0.0f);
        return 0;
    }
};

// The material open in `studio` as its one document, chosen, with the studio's timer stopped.
void openMaterial(Studio& studio) {
    studio.timer()->stop();
    Session document;
    document.name = "bench.wav";
    document.original = document.clip = material();
    studio.setSessions({document});
    studio.choose(0, true);
}

// togglePlay() on an open document until the first callback of its stream.
void StartLatencyTogglePlay(benchmark::State& state) {
    Studio studio;
    openMaterial(studio);
    for (auto _ : state) {
        // Past the registry's one-second fresh-list window, which used to decide whether a start
        // re-read the device list (the list in hand serves every start now).
        std::this_thread::sleep_for(AudioHardware::kFreshList + std::chrono::milliseconds(100));
        const auto started = Clock::now();
        studio.togglePlay();
        while (!studio.livePlayer() || studio.livePlayer()->stream()->callbacks() == 0) {
            QCoreApplication::processEvents();
            if (!studio.busy() && !studio.playing()) {
                state.SkipWithError(studio.status().toStdString().c_str());
                return;
            }
        }
        state.SetIterationTime(
            std::chrono::duration<double>(studio.livePlayer()->stream()->firstCallback() - started).count());
        studio.stop();
    }
}
BENCHMARK(StartLatencyTogglePlay)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// What a start costs the main thread: the time togglePlay() holds it, and the main thread's CPU time
// from the press until the run plays (the start's continuation included; the event loop's idle
// waits are not counted).
void PlayStartMainThread(benchmark::State& state) {
    Studio studio;
    openMaterial(studio);
    const auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    };
    double held = 0, cpu = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(AudioHardware::kFreshList + std::chrono::milliseconds(100));
        const double cpuBefore = threadTime();
        const auto pressed = Clock::now();
        studio.togglePlay();
        const double blocked = std::chrono::duration<double>(Clock::now() - pressed).count();
        while (!studio.playing()) {
            // Sleeps until the start's continuation (or another event) arrives: a bounded
            // processEvents() returns at once when nothing is queued, and its spinning would count.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!studio.busy() && !studio.playing()) {
                state.SkipWithError(studio.status().toStdString().c_str());
                return;
            }
        }
        const double used = threadTime() - cpuBefore;
        state.SetIterationTime(blocked);
        held += blocked;
        cpu += used;
        studio.stop();
    }
    state.counters["held_ms"] = 1000 * held / double(state.iterations());
    state.counters["main_cpu_ms"] = 1000 * cpu / double(state.iterations());
}
BENCHMARK(PlayStartMainThread)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// One re-initialisation of PortAudio and a bare stream start on the same device.
void StartLatencyBare(benchmark::State& state) {
    Silence silence;
    for (auto _ : state) {
        const auto started = Clock::now();
        PortAudioSystem& system = PortAudioSystem::shared();
        system.refresh();
        const int device = system.defaultDevice(false);
        OutputStream stream({device, 2, 48000}, silence, 44100, 2, 1, 1);
        stream.start();
        while (stream.callbacks() == 0)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(stream.firstCallback() - started).count());
        stream.stop();
    }
}
BENCHMARK(StartLatencyBare)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Plays the clip through all built-in effects on a private server with 128-frame periods and
// counts the underflows PortAudio reports and the server's xruns.
void UnderflowsOnShortPeriods(benchmark::State& state) {
    const std::string name = "tq-bench-" + std::to_string(getpid());
    const char* argv[] = {"jackd", "-n",    name.c_str(), "--no-realtime", "-d",   "dummy",
                          "-r",    "48000", "-p",         "128",           nullptr};
    pid_t server = -1;
    if (posix_spawnp(&server, "jackd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        state.SkipWithError("jackd did not start");
        return;
    }
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    jack_client_t* watcher = nullptr;
    for (int i = 0; i < 100 && !watcher; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        watcher = jack_client_open("tq-bench-xruns", JackNoStartServer, nullptr);
    }
    static std::atomic<int> xruns{0};
    if (watcher) {
        jack_set_xrun_callback(
            watcher, [](void*) { return ++xruns, 0; }, nullptr);
        jack_activate(watcher);
    }
    const char* seconds = std::getenv("TQ_BENCH_SECONDS");
    const double duration = seconds ? std::atof(seconds) : 60;
    for (auto _ : state) {
        PortAudioSystem::shared().refresh();
        LiveRenderState render(material(), 0, true, stepsFor(1), 0);
        OutputStream stream({PortAudioSystem::shared().defaultDevice(false), 2, 48000}, render, 44100, 2, 1,
                            1);
        stream.start();
        std::this_thread::sleep_for(std::chrono::duration<double>(duration));
        state.counters["callbacks"] = double(stream.callbacks());
        state.counters["underflows"] = double(stream.underflows());
        state.counters["server_xruns"] = double(xruns.load());
        stream.stop();
    }
    if (watcher) jack_client_close(watcher);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    unsetenv("JACK_DEFAULT_SERVER");
}
BENCHMARK(UnderflowsOnShortPeriods)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
