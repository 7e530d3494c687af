// The live control block: transport state exchanged between a running player's render thread and
// the main thread. Every setter is one sequentially consistent atomic exchange and every getter
// one load, so neither side ever waits. The smoothed current gain belongs to the render thread.
#include "live/TonquillLive.h"

#include <atomic>
#include <cmath>
#include <new>

namespace {

struct ControlBlock {
    std::atomic<bool> enabled{true};
    std::atomic<float> peak{0.0f};
    std::atomic<int64_t> position{0};
    std::atomic<float> targetGain{1.0f};
    std::atomic<int64_t> rangeStart{0};
    std::atomic<int64_t> rangeEnd{0};
    float currentGain = 1.0f;
};

ControlBlock* fromHandleControlBlock(TqControlBlock* block) {
    return reinterpret_cast<ControlBlock*>(block);
}

// One step of 1 % towards the target, in single precision. Once the remaining distance is within
// 1e-6, or a step no longer moves the value (near 1.0 a float stalls a few millionths short of
// its target), the gain snaps onto the target, so an idle preview reaches exactly 1.0 again and
// tq_gain_process can take its fast path.
inline void smoothingStep(float& current, float target) {
    const float next = current + (target - current) * 0.01f;
    current = (std::fabs(target - next) <= 1e-6f || next == current || !std::isfinite(next)) ? target : next;
}

// A non-finite target would poison the smoothed gain for good; it counts as no gain change.
inline float legalTarget(float gain) {
    return std::isfinite(gain) ? gain : 1.0f;
}

} // namespace

extern "C" {

TqControlBlock* tq_control(void) {
    return reinterpret_cast<TqControlBlock*>(new (std::nothrow) ControlBlock());
}

void tq_control_free(TqControlBlock* block) {
    delete fromHandleControlBlock(block);
}

void tq_enable(TqControlBlock* block, int enabled) {
    fromHandleControlBlock(block)->enabled.exchange(enabled != 0);
}

bool tq_enabled(TqControlBlock* block) {
    return fromHandleControlBlock(block)->enabled.load();
}

void tq_position_set(TqControlBlock* block, int64_t frame) {
    fromHandleControlBlock(block)->position.exchange(frame);
}

int64_t tq_position(TqControlBlock* block) {
    return fromHandleControlBlock(block)->position.load();
}

void tq_peak_set(TqControlBlock* block, float peak) {
    fromHandleControlBlock(block)->peak.exchange(peak);
}

float tq_peak(TqControlBlock* block) {
    return fromHandleControlBlock(block)->peak.load();
}

void tq_gain_set(TqControlBlock* block, int64_t start, int64_t end, float gain) {
    ControlBlock* b = fromHandleControlBlock(block);
    b->rangeStart.exchange(start);
    b->rangeEnd.exchange(end);
    b->targetGain.exchange(gain);
}

float tq_gain_sample(TqControlBlock* block, int64_t frame) {
    ControlBlock* b = fromHandleControlBlock(block);
    smoothingStep(b->currentGain, legalTarget(b->targetGain.load()));
    if (b->rangeStart.load() <= frame && frame < b->rangeEnd.load()) return b->currentGain;
    return 1.0f;
}

void tq_gain_process(TqControlBlock* block, float** channels, int channelCount, int frames,
                     int64_t firstFrame, int64_t loopLength, int looping) {
    ControlBlock* b = fromHandleControlBlock(block);
    const float target = legalTarget(b->targetGain.load());
    const int64_t start = b->rangeStart.load();
    const int64_t end = b->rangeEnd.load();
    if (target == 1.0f && b->currentGain == 1.0f) return;
    if (frames <= 0) return;
    const bool wrap = looping != 0 && loopLength > 0;
    float current = b->currentGain;
    for (int i = 0; i < frames; ++i) {
        smoothingStep(current, target);
        int64_t index = firstFrame + i;
        if (wrap) index %= loopLength;
        if (channelCount > 0 && start <= index && index < end) {
            for (int c = 0; c < channelCount; ++c)
                channels[c][i] *= current;
        }
    }
    b->currentGain = current;
}

} // extern "C"
