#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/dsp/Biquad.hpp"

#include "main/audio/model/RackEffect.hpp"

#include "audio/dsp/DspTestSupport.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using test::clipOf;
using test::CountingCancel;
using test::noise;
using test::sine;

AudioClip stereoNoise(int64_t frames = 6000, double rate = 48000) {
    return clipOf({noise(frames, 0.5, 41), noise(frames, 0.5, 42)}, rate);
}

TEST(DspAdvancedEffect, ParametricRunsEveryBandsSectionsInOrder) {
    const RackEffect eq(EffectKind::parametric, {{"bands", 3},
                                                 {"b0t", 0},
                                                 {"b0f", 300},
                                                 {"b0g", 6},
                                                 {"b1t", 9},
                                                 {"b1f", 80},
                                                 {"b1q", 1.2},
                                                 {"b2t", 2},
                                                 {"b2f", 6000},
                                                 {"b2g", -4}});
    const AudioClip clip = stereoNoise();
    const AudioClip out = advancedEffect(clip, eq, neverCancelled);
    for (size_t c = 0; c < 2; ++c) {
        Samples expected = clip.channel(c);
        for (int n = 0; n < 3; ++n)
            for (const Biquad& s : Biquad::eqBandFilters(eq, n, 48000))
                expected = s.process(expected);
        EXPECT_EQ(out.channel(c), expected) << c;
    }
    // Cancelling anywhere gives the input back untouched.
    for (int at : {1, 2, 9, 30}) {
        CountingCancel cancel{0, at};
        EXPECT_TRUE(test::sameBuffers(advancedEffect(clip, eq, cancel.test()), clip)) << at;
    }
    // Kinds rendered elsewhere come back as they are.
    EXPECT_TRUE(
        test::sameBuffers(advancedEffect(clip, RackEffect(EffectKind::reverb), neverCancelled), clip));
}

TEST(DspAdvancedEffect, DehumSkipsHarmonicsAtOrAbove45PercentOfTheRate) {
    const RackEffect dehum(EffectKind::dehum, {{"frequency", 50}, {"harmonics", 10}, {"q", 20}});
    const AudioClip clip = clipOf({noise(3000, 0.5, 43)}, 1000);
    Samples expected = clip.channel(0);
    for (int h = 1; h <= 8; ++h) { // 50 ... 400 Hz; 450 and 500 Hz are skipped
        const double w = 2 * M_PI * 50 * h / 1000, alpha = std::sin(w) / 40, a0 = 1 + alpha;
        const Biquad notch{1 / a0, -2 * std::cos(w) / a0, 1 / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
        expected = notch.process(expected);
    }
    EXPECT_EQ(advancedEffect(clip, dehum, neverCancelled).channel(0), expected);
}

TEST(DspAdvancedEffect, GateClosesWithReleaseAndOpensWithAttack) {
    const double rate = 1000;
    const RackEffect gate(EffectKind::gate,
                          {{"threshold", -20}, {"reduction", 40}, {"attack", 5}, {"release", 100}});
    const double closed = 0.01, release = std::exp(-1 / (100 * rate / 1000)),
                 attack = std::exp(-1 / (5 * rate / 1000));
    // Quiet constant signal: the gain falls from 1 towards the closed gain with the release coefficient.
    Samples quiet(400, 0.01f);
    // Then a burst above the threshold on the second channel only: one gain for all channels.
    Samples other(400, 0.0f);
    for (size_t i = 300; i < 400; ++i)
        other[i] = 0.5f;
    const AudioClip out = advancedEffect(clipOf({quiet, other}, rate), gate, neverCancelled);
    double g = 1;
    for (size_t j = 0; j < 400; ++j) {
        const double target = j >= 300 ? 1.0 : closed;
        g = (g - target) * (target > g ? attack : release) + target;
        ASSERT_FLOAT_EQ(out.channel(0)[j], float(0.01f * g)) << j;
    }
    EXPECT_LT(out.channel(0)[299], 0.01f * 0.1f);
    EXPECT_GT(out.channel(1)[399], 0.5f * 0.99f);
}

TEST(DspAdvancedEffect, SaturationAndWidthEdgeSettings) {
    const AudioClip clip = clipOf({{1.0f, -0.5f, 0.25f, 0.0f}, {0.5f, 0.5f, -1.0f, 0.75f}}, 48000);
    const AudioClip dry =
        advancedEffect(clip, RackEffect(EffectKind::saturation, {{"mix", 0}, {"drive", 24}}), neverCancelled);
    EXPECT_EQ(dry.channel(0), clip.channel(0));
    EXPECT_EQ(dry.channel(1), clip.channel(1));
    const AudioClip wet = advancedEffect(
        clip, RackEffect(EffectKind::saturation, {{"mix", 100}, {"drive", 0}}), neverCancelled);
    EXPECT_EQ(wet.channel(0)[0], 1.0f);
    EXPECT_NE(wet.channel(0)[1], -0.5f); // 0 dB drive still shapes

    const AudioClip unchanged =
        advancedEffect(clip, RackEffect(EffectKind::width, {{"width", 100}}), neverCancelled);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(unchanged.channel(c)[i], clip.channel(c)[i], 1e-7);
    const AudioClip mono =
        advancedEffect(clip, RackEffect(EffectKind::width, {{"width", 0}}), neverCancelled);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mono.channel(0)[i], (clip.channel(0)[i] + clip.channel(1)[i]) * 0.5f);
        EXPECT_EQ(mono.channel(1)[i], mono.channel(0)[i]);
    }
    const AudioClip single = clipOf({{0.3f, 0.2f}}, 48000);
    EXPECT_EQ(
        advancedEffect(single, RackEffect(EffectKind::width, {{"width", 0}}), neverCancelled).channel(0),
        single.channel(0));
}

TEST(DspRestoration, ShortClickBridgesOnlyInsideTheClip) {
    const double rate = 1000; // 10 ms = 10 frames
    const AudioClip clip = clipOf({noise(100, 0.5, 44), noise(100, 0.5, 45)}, rate);
    const AudioClip fixed = shortClickRepaired(clip, {0.020, 0.024}); // frames 20 ..< 24
    for (size_t c = 0; c < 2; ++c) {
        const Samples &in = clip.channel(c), &out = fixed.channel(c);
        const double a = in[19], b = in[24];
        for (size_t m = 1; m <= 4; ++m)
            EXPECT_FLOAT_EQ(out[19 + m], float((1 - m / 5.0) * a + (m / 5.0) * b));
        for (size_t i : {0, 19, 24, 99})
            EXPECT_EQ(out[i], in[i]);
    }
    for (const TimeRange& r : {TimeRange{0, 0.004}, TimeRange{0.095, 0.1}, TimeRange{0.020, 0.031}})
        EXPECT_TRUE(test::sameBuffers(shortClickRepaired(clip, r), clip)) << r.lower << "..." << r.upper;
}

TEST(DspRestoration, SpikesAreReplacedByTheMeanOfTheirNeighbours) {
    Samples s = sine(440, 48000, 2000, 0.5);
    s[1000] = 1.0f;
    s[1] = 1.0f; // within the first three frames: never examined
    s[1997] = -1.0f;
    const AudioClip clip = clipOf({s}, 48000);
    const Samples out = spikesRemoved(clip, std::nullopt, 100).channel(0);
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 1000) {
            EXPECT_EQ(out[i], (s[999] + s[1001]) * 0.5f);
        } else {
            EXPECT_EQ(out[i], s[i]) << i;
        }
    }
    // A range of six frames or fewer changes nothing.
    EXPECT_TRUE(test::sameBuffers(spikesRemoved(clip, TimeRange{998.0 / 48000, 1003.0 / 48000}, 100), clip));

    // Sensitivity sets the threshold: a 0.45 jump is a spike at 100 but not at 0 (threshold 0.5).
    Samples slow = sine(100, 48000, 2000, 0.5);
    slow[1200] += 0.45f;
    const AudioClip jump = clipOf({slow}, 48000);
    EXPECT_EQ(spikesRemoved(jump, std::nullopt, 0).channel(0), slow);
    EXPECT_EQ(spikesRemoved(jump, std::nullopt, 100).channel(0)[1200], (slow[1199] + slow[1201]) * 0.5f);
}

TEST(DspRestoration, BandTreatmentIdentitiesAndFades) {
    const AudioClip clip = stereoNoise(4000);
    const AudioClip same = bandMastered(clip, std::nullopt, {100, 100, 100}, {0, 0, 0}, 100, false);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 4000; ++i)
            ASSERT_NEAR(same.channel(c)[i], clip.channel(c)[i], 1e-6) << i;
    const AudioClip undriven = bandMastered(clip, std::nullopt, {0, 0, 0}, {0, 0, 0}, 100, true);
    EXPECT_EQ(undriven.channel(0), clip.channel(0));

    // Wrong list sizes, or width on a mono clip, change nothing.
    EXPECT_TRUE(test::sameBuffers(bandMastered(clip, std::nullopt, {100, 100}, {0, 0, 0}, 100, true), clip));
    const AudioClip mono = clipOf({noise(100, 0.5, 46)}, 48000);
    EXPECT_TRUE(test::sameBuffers(bandMastered(mono, std::nullopt, {0, 0, 0}, {0, 0, 0}, 100, false), mono));

    // Within a range the treatment fades in and out; outside it the input stays.
    const TimeRange range{1000.0 / 48000, 3000.0 / 48000};
    const FrameRange frames = clip.bounds(range);
    const AudioClip narrowed = bandMastered(clip, range, {0, 0, 0}, {0, 0, 0}, 100, false);
    for (int64_t i = 0; i < 4000; ++i) {
        if (i <= frames.start || i >= frames.end - 1) {
            ASSERT_EQ(narrowed.channel(0)[size_t(i)], clip.channel(0)[size_t(i)]) << i;
        }
    }
    const size_t middle = 2000;
    EXPECT_NEAR(narrowed.channel(0)[middle], narrowed.channel(1)[middle], 1e-6);
}

TEST(DspRestoration, ZeroBoundarySearchesTenMillisecondsEitherSide) {
    const double rate = 48000;
    const int64_t e = 10000;
    const auto withCrossingAt = [&](int64_t at) {
        Samples s(20000, 0.5f);
        for (size_t i = size_t(at); i < s.size(); ++i)
            s[i] = -0.5f;
        return clipOf({s}, rate);
    };
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(e + 480), e / rate), (e + 480) / rate);
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(e + 481), e / rate), e / rate);
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(e - 480), e / rate), (e - 480) / rate);
    // The closer of two crossings of equal energy wins; the start and the end are kept.
    Samples two(20000, 0.5f);
    for (size_t i = 9900; i < 10050; ++i)
        two[i] = -0.5f;
    EXPECT_DOUBLE_EQ(zeroBoundary(clipOf({two}, rate), e / rate), 10050 / rate);
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(5), 0), 0);
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(5), 20000 / rate), 20000 / rate);
    EXPECT_DOUBLE_EQ(zeroBoundary(withCrossingAt(5), -1), 0);
}

} // namespace
} // namespace tq
