// Delay, reverb, chorus, flanger and tremolo on impulses and sines.
#include "RenderTestSupport.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace tq::test;

TEST(DelayEffect, EchoesArriveEveryDelayScaledByTheFeedback) {
    const double rate = 48000;
    const AudioClip input = clipOf({impulse(48000, 0), impulse(48000, 100, 0.5f)}, rate);
    const AudioClip out =
        effectProcessed(input, slot(EffectKind::delay, {{"time", 280}, {"feedback", 30}, {"mix", 22}}));
    const float wet = 0.22f, fb = 0.3f;
    for (size_t c = 0; c < 2; ++c) {
        const size_t at = c == 0 ? 0 : 100;
        const double scale = c == 0 ? 1.0 : 0.5;
        const Samples& y = out.channel(c);
        EXPECT_NEAR(y[at], scale * (1 - wet), 1e-7);
        EXPECT_NEAR(y[at + 13440], scale * wet, 1e-7);
        EXPECT_NEAR(y[at + 26880], scale * wet * fb, 1e-7);
        EXPECT_NEAR(y[at + 40320], scale * wet * fb * fb, 1e-7);
        size_t nonZero = 0;
        for (float v : y)
            nonZero += v != 0;
        EXPECT_EQ(nonZero, 4u) << "zero everywhere else";
    }
}

TEST(DelayEffect, ZeroMixReturnsTheInputItself) {
    const AudioClip input = clipOf({programme(48000, 5000, 1)}, 48000);
    CountingCancel counter;
    EXPECT_TRUE(
        sameBuffers(effectProcessed(input, slot(EffectKind::delay, {{"mix", 0}}), counter.test()), input));
    EXPECT_TRUE(sameBuffers(effectProcessed(input, slot(EffectKind::reverb, {{"mix", 0}})), input));
    EXPECT_TRUE(sameBuffers(effectProcessed(input, slot(EffectKind::chorus, {{"mix", 0}})), input));
    EXPECT_TRUE(sameBuffers(effectProcessed(input, slot(EffectKind::flanger, {{"mix", 0}})), input));
    EXPECT_EQ(counter.calls, 1) << "no processing, no further polls";
}

TEST(ReverbEffect, FirstReflectionsComeFromTheShortestCombOfEachChannel) {
    struct Case {
        double rate;
        size_t first[2];
    } cases[] = {{48000, {1425, 1478}}, {44100, {1309, 1358}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const AudioClip input = clipOf({impulse(6000, 0), impulse(6000, 0)}, c.rate);
        const AudioClip out = effectProcessed(input, slot(EffectKind::reverb, {{"mix", 40}}));
        for (size_t ch = 0; ch < 2; ++ch) {
            const Samples& y = out.channel(ch);
            EXPECT_NEAR(y[0], 0.6, 1e-7);
            for (size_t i = 1; i < c.first[ch]; ++i)
                ASSERT_EQ(y[i], 0.0f) << "early output at " << i;
            EXPECT_NEAR(y[c.first[ch]], 0.25 * 0.4, 1e-7);
        }
    }
}

TEST(ReverbEffect, DecaysBySixtyDecibelsInTheDecayTime) {
    const double rate = 48000;
    Samples burst = sine(500, rate, 96000, 0.5);
    std::fill(burst.begin() + 2400, burst.end(), 0.0f);
    const AudioClip out = effectProcessed(
        clipOf({burst}, rate), slot(EffectKind::reverb, {{"decay", 0.5}, {"damping", 0}, {"mix", 50}}));
    const double early = rms(out.channel(0), 4800, 9600);
    const double late = rms(out.channel(0), 4800 + 24000, 9600 + 24000);
    EXPECT_NEAR(20 * std::log10(late / early), -60, 3);
}

TEST(ChorusEffect, ZeroDepthIsAFixedInterpolatedDelay) {
    const double rate = 44100;
    const AudioClip input = clipOf({programme(rate, 8000, 2)}, rate);
    const AudioClip out =
        effectProcessed(input, slot(EffectKind::chorus, {{"depth", 0}, {"delay", 10.5}, {"mix", 50}}));
    const double d = 10.5 * rate / 1000; // 463.05 frames
    const size_t whole = size_t(d);
    const double f = d - double(whole);
    const Samples &x = input.channel(0), &y = out.channel(0);
    for (size_t n = 1000; n < 8000; ++n) {
        const double tap = (1 - f) * x[n - whole] + f * x[n - whole - 1];
        ASSERT_NEAR(y[n], 0.5 * tap + 0.5 * x[n], 1e-6) << n;
    }
}

// On a slow ramp the interpolated tap reads back its own delay: x[n - D] = (n - D) / 65536. So the
// delay at every frame can be recovered from the output and checked against the sweep
// base + depth x sin(2 pi rate n / sr + c pi / 2).
TEST(ModulationEffects, TapSweepsAtTheRateAndDepthAQuarterPeriodApart) {
    const double rate = 48000, scale = 65536;
    Samples ramp(48000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(double(i) / scale);
    const AudioClip input = clipOf({ramp, ramp}, rate);
    struct Case {
        EffectKind kind;
        double lfo, base, depth, mix;
    } cases[] = {{EffectKind::chorus, 2, 20, 5, 70}, {EffectKind::flanger, 3, 6, 3, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.rawValue()));
        ParameterValues values{{"rate", c.lfo}, {"delay", c.base}, {"depth", c.depth}, {"mix", c.mix}};
        if (c.kind == EffectKind::flanger) values["feedback"] = 0;
        const AudioClip out = effectProcessed(input, slot(c.kind, values));
        const double wet = c.mix / 100;
        for (size_t ch = 0; ch < 2; ++ch) {
            for (size_t n = 4000; n < 48000; n += 97) {
                const double x = ramp[n];
                const double tap = (double(out.channel(ch)[n]) - (1 - wet) * x) / wet;
                const double delay = double(n) - tap * scale;
                const double expected = (c.base + c.depth * std::sin(2 * M_PI * c.lfo * double(n) / rate +
                                                                     double(ch) * M_PI / 2)) *
                                        rate / 1000;
                ASSERT_NEAR(delay, expected, 0.05) << "channel " << ch << " frame " << n;
            }
        }
    }
}

TEST(ModulationEffects, StereoSweepsRunAQuarterPeriodApartWhileTheTremoloMovesChannelsTogether) {
    const double rate = 48000;
    const Samples tone = programme(rate, 24000, 9);
    const AudioClip input = clipOf({tone, tone}, rate);
    for (EffectKind kind : {EffectKind::chorus, EffectKind::flanger}) {
        const AudioClip out = effectProcessed(input, slot(kind));
        double diff = 0;
        for (size_t i = 0; i < 24000; ++i)
            diff = std::max(diff, double(std::fabs(out.channel(0)[i] - out.channel(1)[i])));
        EXPECT_GT(diff, 0.01) << kind.rawValue();
    }
    const AudioClip trem = effectProcessed(input, slot(EffectKind::tremolo, {{"depth", 80}}));
    EXPECT_EQ(*trem.channels[0], *trem.channels[1]);
}

TEST(FlangerEffect, FeedbackBuildsResonance) {
    // A constant signal through a flanger with positive feedback rises above the plain mix.
    const double rate = 48000;
    const AudioClip input = clipOf({constant(24000, 0.1f)}, rate);
    const AudioClip with = effectProcessed(input, slot(EffectKind::flanger, {{"feedback", 80}, {"mix", 50}}));
    const AudioClip without =
        effectProcessed(input, slot(EffectKind::flanger, {{"feedback", 0}, {"mix", 50}}));
    EXPECT_NEAR(without.channel(0)[20000], 0.1, 1e-6);
    EXPECT_NEAR(with.channel(0)[20000], 0.5 * 0.1 + 0.5 * 0.1 / (1 - 0.8), 1e-4);
}

TEST(TremoloEffect, GainFollowsTheRateAndDepth) {
    const double rate = 48000;
    const AudioClip input = clipOf({constant(24000, 0.5f), constant(24000, -0.25f)}, rate);
    const AudioClip full = effectProcessed(input, slot(EffectKind::tremolo, {{"rate", 4}, {"depth", 100}}));
    EXPECT_EQ(full.channel(0)[0], 0.5f);
    EXPECT_EQ(full.channel(0)[6000], 0.0f);
    EXPECT_EQ(full.channel(0)[12000], 0.5f);
    EXPECT_NEAR(full.channel(1)[3000], -0.125, 1e-6);
    const AudioClip half = effectProcessed(input, slot(EffectKind::tremolo, {{"rate", 2}, {"depth", 50}}));
    EXPECT_NEAR(half.channel(0)[12000], 0.25, 1e-6);
    EXPECT_TRUE(sameSamples(effectProcessed(input, slot(EffectKind::tremolo, {{"depth", 0}})), input));
}

} // namespace
} // namespace tq
