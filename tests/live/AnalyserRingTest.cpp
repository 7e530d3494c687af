#include "live/AnalyserRing.hpp"
#include "live/TonquillLive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct RingDeleter {
    void operator()(TqSpectrumRing* r) const { tq_spectrum_free(r); }
};
using Ring = std::unique_ptr<TqSpectrumRing, RingDeleter>;

// Pushes frames numbered from `first`: input left k, input right -k, output left k + 0.5,
// output right -k - 0.5, so a pulled frame tells which frame it was.
void pushNumbered(TqSpectrumRing* ring, int first, int frames) {
    std::vector<float> il(frames), ir(frames), ol(frames), orr(frames);
    for (int i = 0; i < frames; ++i) {
        const float k = static_cast<float>(first + i);
        il[i] = k, ir[i] = -k, ol[i] = k + 0.5f, orr[i] = -k - 0.5f;
    }
    tq_spectrum_push(ring, il.data(), ir.data(), ol.data(), orr.data(), frames);
}

void expectNumbered(const std::vector<float>& out, int count, int first) {
    for (int i = 0; i < count; ++i) {
        const float k = static_cast<float>(first + i);
        ASSERT_EQ(out[4 * i], k) << i;
        ASSERT_EQ(out[4 * i + 1], -k);
        ASSERT_EQ(out[4 * i + 2], k + 0.5f);
        ASSERT_EQ(out[4 * i + 3], -k - 0.5f);
    }
}

tq::live::SpectrumRing& state(TqSpectrumRing* ring) {
    return *reinterpret_cast<tq::live::SpectrumRing*>(ring);
}

TEST(LiveSpectrumRing, OverfullPushKeepsTheOldestAndDropsTheRest) {
    Ring ring(tq_spectrum_create());
    ASSERT_TRUE(ring);
    pushNumbered(ring.get(), 0, 40000);
    EXPECT_EQ(state(ring.get()).writeIndex.load(), 32768u);
    // A full ring takes nothing more.
    pushNumbered(ring.get(), 90000, 10);
    EXPECT_EQ(state(ring.get()).writeIndex.load(), 32768u);

    std::vector<float> out(4 * 32768 + 4, -1.0f);
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 32768), 32768);
    expectNumbered(out, 32768, 0);
    EXPECT_EQ(out[4 * 32768], -1.0f); // nothing written past the frames returned
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 10), 0);
    tq_spectrum_free(nullptr);
}

TEST(LiveSpectrumRing, PullTakesAtMostWhatArrivedAndNothingForNonPositiveRequests) {
    Ring ring(tq_spectrum_create());
    std::vector<float> out(4 * 100);
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 100), 0);
    EXPECT_EQ(state(ring.get()).readIndex.load(), 0u);
    pushNumbered(ring.get(), 0, 30);
    for (int request : {0, -3}) {
        EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), request), 0);
        EXPECT_EQ(state(ring.get()).readIndex.load(), 0u);
    }
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 20), 20);
    expectNumbered(out, 20, 0);
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 100), 10);
    expectNumbered(out, 10, 20);
}

TEST(LiveSpectrumRing, IndexesWrapAtTwoToTheThirtyTwo) {
    Ring ring(tq_spectrum_create());
    const uint32_t nearEnd = 0xFFFFFFFFu - 99u; // 100 frames before the wrap
    state(ring.get()).readIndex.store(nearEnd);
    state(ring.get()).writeIndex.store(nearEnd);
    pushNumbered(ring.get(), 0, 300);
    EXPECT_EQ(state(ring.get()).writeIndex.load(), nearEnd + 300u); // wrapped past 0
    std::vector<float> out(4 * 300);
    EXPECT_EQ(tq_spectrum_pull(ring.get(), out.data(), 1000), 300);
    expectNumbered(out, 300, 0);
    // Filling the ring across the wrap still counts free space from the difference.
    pushNumbered(ring.get(), 0, 40000);
    EXPECT_EQ(state(ring.get()).writeIndex.load() - state(ring.get()).readIndex.load(), 32768u);
}

} // namespace
