// The multiband kind rendered through the live library's multiband type.
#include "main/audio/render/MultibandRenderer.hpp"
#include "RenderTestSupport.hpp"
#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tq {
namespace {

using namespace tq::test;

// One live instance run by hand over buffers in 512-frame blocks with explicit words.
std::vector<Samples> liveRun(std::vector<Samples> pair, double rate, const std::vector<double>& words) {
    TqBuiltin* fx = tq_builtin(17, int(pair.size()), rate);
    EXPECT_NE(fx, nullptr);
    tq_builtin_set(fx, words.data(), int(words.size()));
    float* left = pair[0].data();
    float* right = pair.size() == 2 ? pair[1].data() : left;
    const int frames = int(pair[0].size());
    for (int offset = 0; offset < frames; offset += 512)
        tq_builtin_process(fx, left + offset, right + offset, std::min(512, frames - offset));
    tq_builtin_free(fx);
    return pair;
}

std::vector<double> defaultWords() {
    std::vector<double> words;
    for (const EffectParameter& row : masteringParameters())
        words.push_back(row.initial);
    return words;
}

TEST(MultibandRenderer, PairsAdjacentChannelsAndRunsALastOddChannelAlone) {
    const double rate = 48000;
    const Samples a = programme(rate, 5000, 1), b = programme(rate, 5000, 2), c = programme(rate, 5000, 3);
    const RackEffect effect = slot(EffectKind::multiband, {{"mb1threshold", -40}, {"mb2ratio", 8}});
    std::vector<double> words;
    for (const EffectParameter& row : masteringParameters())
        words.push_back(effect.value(row.id));

    const AudioClip three = effectProcessed(clipOf({a, b, c}, rate), effect);
    const auto pair = liveRun({a, b}, rate, words);
    const auto alone = liveRun({c}, rate, words);
    ASSERT_EQ(three.channelCount(), 3u);
    EXPECT_EQ(three.channel(0), pair[0]);
    EXPECT_EQ(three.channel(1), pair[1]);
    EXPECT_EQ(three.channel(2), alone[0]);
    EXPECT_NE(three.channel(2), c);

    const AudioClip mono = effectProcessed(clipOf({c}, rate), effect);
    EXPECT_EQ(mono.channel(0), alone[0]);
}

TEST(MultibandRenderer, WordsAreTheLegalValuesInTableOrder) {
    const double rate = 44100;
    const Samples a = programme(rate, 6000, 4), b = programme(rate, 6000, 5);
    const AudioClip input = clipOf({a, b}, rate);
    // Empty values render with every default.
    EXPECT_EQ(multibandProcessed(input, slot(EffectKind::multiband), neverCancelled).channel(0),
              liveRun({a, b}, rate, defaultWords())[0]);
    // Out-of-range, non-finite and fractional switch values reach the engine made legal.
    const RackEffect raw =
        slot(EffectKind::multiband, {{"mb2ratio", 50},
                                     {"mb0threshold", std::numeric_limits<double>::quiet_NaN()},
                                     {"mb1solo", 0.7},
                                     {"cross1", 5}});
    std::vector<double> words = defaultWords();
    words[6 + 9 * 2 + 1] = 20;
    words[6 + 9 * 1 + 8] = 1;
    words[0] = 40;
    const AudioClip out = multibandProcessed(input, raw, neverCancelled);
    const auto expected = liveRun({a, b}, rate, words);
    EXPECT_EQ(out.channel(0), expected[0]);
    EXPECT_EQ(out.channel(1), expected[1]);
}

TEST(MultibandRenderer, ClipsWithoutSamplesOrChannels) {
    const AudioClip none({}, 48000);
    CountingCancel counter;
    EXPECT_EQ(multibandProcessed(none, slot(EffectKind::multiband), counter.test()).channelCount(), 0u);
    EXPECT_EQ(counter.calls, 2);

    const AudioClip empty = clipOf({Samples{}, Samples{}, Samples{}}, 48000);
    CountingCancel polls;
    const AudioClip out = multibandProcessed(empty, slot(EffectKind::multiband), polls.test());
    EXPECT_TRUE(sameSamples(out, empty));
    EXPECT_EQ(polls.calls, 1 + 2 * 2 + 1) << "each pair polls before and after its (absent) blocks";
}

TEST(MultibandRenderer, CancellingInTheSecondPairDiscardsTheFirst) {
    const double rate = 48000;
    const AudioClip input =
        clipOf({programme(rate, 2048, 1), programme(rate, 2048, 2), programme(rate, 2048, 3)}, rate);
    // Polls: 1 start, pair one: 1 + 4 blocks + 1, pair two: 1 + blocks...
    const int secondPairBlock = 1 + (1 + 4 + 1) + 1 + 2;
    CountingCancel cancel{0, secondPairBlock, true};
    EXPECT_TRUE(sameBuffers(multibandProcessed(input, slot(EffectKind::multiband), cancel.test()), input));
}

TEST(MultibandRenderer, ARateTheEngineRefusesFailsInsteadOfPassingTheInputOn) {
    // Unprocessed audio must not come back as if it had been rendered.
    for (double rate : {0.0, -48000.0, 2e9}) {
        const AudioClip input = clipOf({programme(48000, 2000, 1)}, rate);
        try {
            effectProcessed(input, slot(EffectKind::multiband));
            ADD_FAILURE() << "rendered at " << rate;
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), "This effect cannot run live.");
        }
    }
}

} // namespace
} // namespace tq
