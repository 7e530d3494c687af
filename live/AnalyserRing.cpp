// The spectrum ring: a single-producer single-consumer ring of 32768 four-float frames carrying
// each render slice's input and output to the analysis worker. Both indexes count without bound
// and wrap at 2^32; only their difference matters. The producer stores frames before it
// publishes the write index (release) and the consumer publishes the read index only after
// copying, so neither side locks or waits.
#include "live/AnalyserRing.hpp"

#include <new>

using tq::live::SpectrumRing;

namespace {

constexpr uint32_t ringFrames = SpectrumRing::capacity;
constexpr uint32_t ringMask = ringFrames - 1;

SpectrumRing* fromHandle(TqSpectrumRing* ring) {
    return reinterpret_cast<SpectrumRing*>(ring);
}

} // namespace

extern "C" {

TqSpectrumRing* tq_spectrum_create(void) {
    return reinterpret_cast<TqSpectrumRing*>(new (std::nothrow) SpectrumRing());
}

void tq_spectrum_free(TqSpectrumRing* ring) {
    delete fromHandle(ring);
}

void tq_spectrum_push(TqSpectrumRing* handle, const float* inputLeft, const float* inputRight,
                      const float* outputLeft, const float* outputRight, int frames) {
    SpectrumRing* ring = fromHandle(handle);
    if (frames <= 0) return;
    const uint32_t write = ring->writeIndex.load(std::memory_order_relaxed);
    const uint32_t read = ring->readIndex.load(std::memory_order_acquire);
    const uint32_t space = ringFrames - (write - read);
    const uint32_t n = static_cast<uint32_t>(frames) < space ? static_cast<uint32_t>(frames) : space;
    for (uint32_t i = 0; i < n; ++i) {
        float* slot = ring->frames[(write + i) & ringMask];
        slot[0] = inputLeft[i];
        slot[1] = inputRight[i];
        slot[2] = outputLeft[i];
        slot[3] = outputRight[i];
    }
    ring->writeIndex.store(write + n, std::memory_order_release);
}

int tq_spectrum_pull(TqSpectrumRing* handle, float* out, int maxFrames) {
    SpectrumRing* ring = fromHandle(handle);
    if (maxFrames <= 0) return 0;
    const uint32_t read = ring->readIndex.load(std::memory_order_relaxed);
    const uint32_t write = ring->writeIndex.load(std::memory_order_acquire);
    const uint32_t available = write - read;
    const uint32_t n =
        available < static_cast<uint32_t>(maxFrames) ? available : static_cast<uint32_t>(maxFrames);
    for (uint32_t i = 0; i < n; ++i) {
        const float* slot = ring->frames[(read + i) & ringMask];
        out[4 * i + 0] = slot[0];
        out[4 * i + 1] = slot[1];
        out[4 * i + 2] = slot[2];
        out[4 * i + 3] = slot[3];
    }
    ring->readIndex.store(read + n, std::memory_order_release);
    return static_cast<int>(n);
}

} // extern "C"
