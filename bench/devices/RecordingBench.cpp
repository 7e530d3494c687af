// Recording throughput: 16 channels at 48 kHz pushed period by period into the capture ring,
// popped by a worker into the sink and its file, beside dd writing the same bytes into the same
// folder; both synced at the end. Also the longest wait of a tick for the sink's lock while the
// worker writes. See NOTES.md.
#include "main/devices/RecordingSink.hpp"
#include "platform/devices/InputRing.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kChannels = 16;
constexpr double kRate = 48000;

double seconds() {
    const char* value = std::getenv("TQ_BENCH_SECONDS");
    return value ? std::atof(value) : 60;
}

void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RecordingBesideDd(benchmark::State& state) {
    const std::uint64_t frames = std::uint64_t(seconds() * kRate);
    const std::uint64_t bytes = frames * kChannels * 4;
    for (auto _ : state) {
        tq::testsupport::ScratchFolder folder("tq-bench-recording.");
        const std::string take = folder.path() + "/take.wav";
        std::vector<int> mapping;
        for (std::uint32_t c = 0; c < kChannels; ++c)
            mapping.push_back(int(c));
        tq::RecordingSink sink(take, kRate, mapping, 600);
        tq::InputRing ring(kChannels, kRate, 2.0, 16);
        std::vector<std::vector<float>> period(kChannels, std::vector<float>(256));
        for (std::uint32_t c = 0; c < kChannels; ++c)
            for (std::uint32_t i = 0; i < 256; ++i)
                period[c][i] = 0.5f * float(std::sin(0.01 * (i + 7 * c)));
        std::vector<const float*> pointers;
        for (auto& channel : period)
            pointers.push_back(channel.data());

        std::atomic<bool> done{false};
        const auto start = Clock::now();
        // The device's side, as fast as the ring takes it (a full ring waits here instead of
        // dropping, so the measure is of the writer).
        std::thread producer([&] {
            for (std::uint64_t sent = 0; sent < frames; sent += 256)
                while (!ring.push(pointers.data(), 256))
                    std::this_thread::yield();
            done = true;
        });
        // The worker: the same pop-into-buffer step as the input stream's.
        std::thread worker([&] {
            tq::PcmBuffer buffer(tq::PcmFormat::standard(kRate, kChannels), tq::InputRing::kSlotFrames);
            for (;;) {
                const tq::InputRing::Slot slot = ring.front();
                if (slot.frames == 0) {
                    if (done.load() && ring.front().frames == 0) break;
                    std::this_thread::yield();
                    continue;
                }
                for (std::uint32_t c = 0; c < kChannels; ++c)
                    std::memcpy(buffer.channel(c), slot.channel(c), slot.frames * sizeof(float));
                buffer.setFrameLength(slot.frames);
                ring.pop();
                sink.consume(buffer);
            }
        });
        // The tick's read of the counters, ten times more often than the recorder's.
        double longestWait = 0;
        while (!done.load()) {
            const auto before = Clock::now();
            benchmark::DoNotOptimize(sink.state());
            longestWait = std::max(longestWait, std::chrono::duration<double>(Clock::now() - before).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        producer.join();
        worker.join();
        sink.finish();
        syncFile(take);
        const double recording = std::chrono::duration<double>(Clock::now() - start).count();

        const auto ddStart = Clock::now();
        const auto dd =
            tq::testsupport::runProcess({"dd", "if=/dev/zero", "of=" + folder.path() + "/dd.bin", "bs=1M",
                                         "count=" + std::to_string(bytes >> 20), "conv=fsync"});
        const double ddSeconds = std::chrono::duration<double>(Clock::now() - ddStart).count();
        if (dd.exitCode != 0) state.SkipWithError("dd failed");

        state.SetIterationTime(recording);
        state.counters["frames"] = double(sink.state().frames);
        state.counters["recording_MBps"] = double(bytes) / recording / 1e6;
        state.counters["dd_MBps"] = double(bytes >> 20 << 20) / ddSeconds / 1e6;
        state.counters["share_of_dd"] = (double(bytes) / recording) / (double(bytes >> 20 << 20) / ddSeconds);
        state.counters["realtime_factor"] = double(frames) / kRate / recording;
        state.counters["longest_lock_wait_ms"] = longestWait * 1e3;
    }
}
BENCHMARK(RecordingBesideDd)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
