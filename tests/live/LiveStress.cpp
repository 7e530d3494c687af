// Two-thread stress of the live library's lock-free hand-overs, built with ThreadSanitizer: a
// render thread processes while the main thread publishes settings and reads meters, and an
// analysis thread drains the spectrum ring. Besides the sanitizer's own verdict it checks what
// the hand-overs promise: a word block is never seen half written, ring frames arrive whole and
// in order, and the position only moves forward.
#include "live/TonquillLive.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> running{true};
std::atomic<int> failures{0};

void fail(const char* what) {
    if (failures.fetch_add(1) < 5) std::fprintf(stderr, "stress check failed: %s\n", what);
}

// Sections 0 and 1 of a parametric effect scale by v and by 1/v: a snapshot mixing two
// publications scales the audio, a whole one leaves it as it is.
std::vector<double> balancedWords(double v) {
    std::vector<double> w(400, 0.0);
    for (int k = 0; k < 80; ++k)
        w[5 * k] = 1;
    w[0] = v;
    w[5] = 1 / v;
    return w;
}

} // namespace

int main() {
    TqControlBlock* block = tq_control();
    TqSpectrumRing* ring = tq_spectrum_create();
    TqBuiltin* eq = tq_builtin(0, 2, 48000);
    TqRepairSource* repair = tq_repair_create(20000, 1, 48000);
    std::vector<float> source(20000);
    for (int i = 0; i < 20000; ++i)
        source[i] = std::sin(i * 0.02f) * 0.5f;
    const double filters[10] = {0.2, 0.4, 0.2, -0.5, 0.3, 0.6, 0.3, 0.0, -0.2, 0.1};
    tq_repair_channel(repair, 0, source.data(), filters);
    tq_builtin_set(eq, balancedWords(2).data(), 400);

    std::thread render([&] {
        constexpr int frames = 256;
        std::vector<float> left(frames), right(frames), number(frames), negative(frames), half(frames),
            negativeHalf(frames), out(frames);
        float* channels[2] = {left.data(), right.data()};
        const double matrix[1] = {1};
        int64_t next = 0;
        for (int slice = 0; slice < 4000; ++slice) {
            for (int i = 0; i < frames; ++i)
                left[i] = right[i] = 0.25f + 0.5f * float(i) / frames;
            tq_builtin_process(eq, left.data(), right.data(), frames);
            for (int i = 0; i < frames; ++i) {
                const float expected = 0.25f + 0.5f * float(i) / frames;
                if (std::fabs(left[i] - expected) > 1e-6f * expected) {
                    fail("torn parameter snapshot");
                    break;
                }
            }
            for (int i = 0; i < frames; ++i) {
                const float k = float(next + i);
                number[i] = k, negative[i] = -k, half[i] = k + 0.5f, negativeHalf[i] = -k - 0.5f;
            }
            tq_spectrum_push(ring, number.data(), negative.data(), half.data(), negativeHalf.data(), frames);
            next += frames;
            tq_repair_block(repair, out.data(), nullptr, slice * frames, frames, 0, 20000, true, matrix, 1);
            if (tq_enabled(block)) tq_gain_process(block, channels, 2, frames, slice * frames, 0, 0);
            tq_position_set(block, slice);
            tq_peak_set(block, left[0]);
        }
        running.store(false);
    });

    std::thread analysis([&] {
        std::vector<float> out(4 * 1000);
        float last = -1;
        while (running.load()) {
            const int n = tq_spectrum_pull(ring, out.data(), 1000);
            for (int i = 0; i < n; ++i) {
                const float* f = &out[4 * i];
                if (!(f[1] == -f[0] && f[2] == f[0] + 0.5f && f[3] == -f[0] - 0.5f)) fail("torn ring frame");
                if (!(f[0] > last)) fail("ring frames out of order");
                last = f[0];
            }
            if (n == 0) std::this_thread::yield();
        }
    });

    // Main thread: settings and meters while the other two run.
    const double scales[4] = {2, 4, 0.5, 8};
    double repairWords[12] = {3, 0, 100, 100, 100, 12, 0, 0, 100, 0, 20000, 1};
    int64_t lastPosition = 0;
    for (int round = 0; running.load(); ++round) {
        tq_builtin_set(eq, balancedWords(scales[round % 4]).data(), 400);
        (void)tq_builtin_dynamics_meter(eq, round % 3);
        repairWords[5] = round % 7;
        tq_repair_set(repair, repairWords);
        (void)tq_repair_sample(repair, 0, round % 20000, repairWords);
        tq_gain_set(block, round % 500, round % 500 + 300, (round % 2) ? 0.5f : 1.0f);
        tq_enable(block, round % 5 != 0);
        const int64_t position = tq_position(block);
        if (position < lastPosition) fail("position went backwards");
        lastPosition = position;
        (void)tq_peak(block);
    }
    render.join();
    analysis.join();

    tq_repair_free(repair);
    tq_builtin_free(eq);
    tq_spectrum_free(ring);
    tq_control_free(block);
    const int failed = failures.load();
    std::printf("%d passed, %d failed\n", failed == 0 ? 1 : 0, failed == 0 ? 0 : 1);
    return failed == 0 ? 0 : 1;
}
