#include "live/TonquillLive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct BlockDeleter {
    void operator()(TqControlBlock* b) const { tq_control_free(b); }
};
using Block = std::unique_ptr<TqControlBlock, BlockDeleter>;

// Runs tq_gain_process over `frames` frames of one channel of ones and returns the gains seen.
std::vector<float> gains(TqControlBlock* block, int frames, int64_t first, int64_t loop = 0,
                         int looping = 0) {
    std::vector<float> ones(static_cast<size_t>(std::max(frames, 0)), 1.0f);
    float* channels[] = {ones.data()};
    tq_gain_process(block, channels, 1, frames, first, loop, looping);
    return ones;
}

TEST(LiveControlBlock, StartsEnabledAtZeroWithEmptyGainRange) {
    Block block(tq_control());
    ASSERT_TRUE(block);
    EXPECT_TRUE(tq_enabled(block.get()));
    EXPECT_EQ(tq_peak(block.get()), 0.0f);
    EXPECT_EQ(tq_position(block.get()), 0);
    for (int64_t frame : {-1, 0, 1, 1000})
        EXPECT_EQ(tq_gain_sample(block.get(), frame), 1.0f);

    tq_enable(block.get(), 0);
    EXPECT_FALSE(tq_enabled(block.get()));
    tq_enable(block.get(), 7);
    EXPECT_TRUE(tq_enabled(block.get()));
    tq_position_set(block.get(), -1); // the render path's "live effect failed" signal
    EXPECT_EQ(tq_position(block.get()), -1);
    tq_peak_set(block.get(), 0.75f);
    EXPECT_EQ(tq_peak(block.get()), 0.75f);
    tq_control_free(nullptr);
}

TEST(LiveControlBlock, IdlePreviewLeavesSamplesBitIdentical) {
    Block block(tq_control());
    std::vector<float> samples = {0.1f, -0.3f, 1e-30f, 0.7f};
    const std::vector<float> before = samples;
    float* channels[] = {samples.data()};
    tq_gain_process(block.get(), channels, 1, 4, 0, 0, 0);
    EXPECT_EQ(samples, before);
    // frames <= 0 neither touches anything nor moves the smoothed gain.
    tq_gain_set(block.get(), 0, 10, 0.5f);
    tq_gain_process(block.get(), channels, 1, 0, 0, 0, 0);
    tq_gain_process(block.get(), channels, 1, -5, 0, 0, 0);
    EXPECT_EQ(samples, before);
    EXPECT_FLOAT_EQ(tq_gain_sample(block.get(), 5), 0.995f);
}

TEST(LiveControlBlock, GainGlidesOnePercentPerFrameInsideAndOutsideTheRange) {
    Block block(tq_control());
    tq_gain_set(block.get(), 100, 200, 0.5f);
    const std::vector<float> first = gains(block.get(), 1, 150);
    EXPECT_FLOAT_EQ(first[0], 0.995f);
    // 99 frames outside the range still move the gain; none of them is scaled.
    const std::vector<float> outside = gains(block.get(), 99, 300);
    for (float g : outside)
        EXPECT_EQ(g, 1.0f);
    float expected = 0.995f;
    for (int i = 0; i < 100; ++i)
        expected = expected + (0.5f - expected) * 0.01f;
    EXPECT_FLOAT_EQ(gains(block.get(), 1, 150)[0], expected);
}

TEST(LiveControlBlock, EmptyRangeScalesNothingButStillSmooths) {
    Block block(tq_control());
    tq_gain_set(block.get(), 200, 100, 0.0f);
    for (float g : gains(block.get(), 50, 0))
        EXPECT_EQ(g, 1.0f);
    tq_gain_set(block.get(), 0, 1000, 0.0f);
    float expected = 1.0f;
    for (int i = 0; i < 51; ++i)
        expected = expected + (0.0f - expected) * 0.01f;
    EXPECT_FLOAT_EQ(gains(block.get(), 1, 0)[0], expected);
}

TEST(LiveControlBlock, LoopingWrapsTheRangeTestOnlyWithAPositiveLoopLength) {
    struct Case {
        int64_t loopLength;
        int looping;
        std::vector<bool> scaled; // frames 995 .. 1004
    };
    const std::vector<bool> wrapped = {false, false, false, false, false, true, true, true, true, true};
    const std::vector<bool> straight(10, false);
    for (const Case& c :
         {Case{1000, 1, wrapped}, Case{0, 1, straight}, Case{-5, 1, straight}, Case{1000, 0, straight}}) {
        Block block(tq_control());
        tq_gain_set(block.get(), 0, 5, 0.5f);
        const std::vector<float> g = gains(block.get(), 10, 995, c.loopLength, c.looping);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(g[i] < 1.0f, c.scaled[i]) << c.loopLength << " frame " << i;
    }
}

// Without the snap the float glide stalls a few millionths short of 1.0 and the idle fast path
// is never taken again after a preview.
TEST(LiveControlBlock, GainReturnsExactlyToOneSoTheIdlePathIsTakenAgain) {
    Block block(tq_control());
    tq_gain_set(block.get(), 0, 100, 0.25f);
    gains(block.get(), 4000, 0);
    tq_gain_set(block.get(), 0, 100, 1.0f);
    gains(block.get(), 4000, 0);
    std::vector<float> samples = {0.123456789f, -0.5f};
    const std::vector<float> before = samples;
    float* channels[] = {samples.data()};
    tq_gain_process(block.get(), channels, 1, 2, 0, 0, 0);
    EXPECT_EQ(samples, before);
    EXPECT_EQ(tq_gain_sample(block.get(), 0), 1.0f);
    // From above, too.
    tq_gain_set(block.get(), 0, 100, 2.0f);
    gains(block.get(), 4000, 0);
    tq_gain_set(block.get(), 0, 100, 1.0f);
    gains(block.get(), 4000, 0);
    EXPECT_EQ(tq_gain_sample(block.get(), 0), 1.0f);
}

TEST(LiveControlBlock, NonFiniteTargetDoesNotPoisonTheGain) {
    Block block(tq_control());
    tq_gain_set(block.get(), 0, 100, NAN);
    gains(block.get(), 10, 0);
    tq_gain_set(block.get(), 0, 100, 0.5f);
    gains(block.get(), 2000, 0);
    EXPECT_NEAR(tq_gain_sample(block.get(), 50), 0.5f, 1e-5);
}

} // namespace
