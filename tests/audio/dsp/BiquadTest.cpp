#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/ToneEqualizer.hpp"

#include "audio/dsp/DspTestSupport.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using test::CountingCancel;

TEST(DspBiquad, KWeightingAt48kMatchesPublishedCoefficients) {
    const auto k = Biquad::kWeight(48000);
    const double expected[2][5] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1, -2, 1, -1.99004745483398, 0.99007225036621},
    };
    for (int s = 0; s < 2; ++s) {
        const double got[5] = {k[s].b0, k[s].b1, k[s].b2, k[s].a1, k[s].a2};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(got[i], expected[s][i], 1e-12) << "section " << s << " coefficient " << i;
    }
}

// The cookbook low-pass section at 1 kHz, 48 kHz, Q 2.
Biquad lowPass1k() {
    const double w = 2 * M_PI * 1000 / 48000, c = std::cos(w), alpha = std::sin(w) / (2 * 2.0);
    const double a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

TEST(DspBiquad, MagnitudeMatchesClosedFormAndTheSteadyStateOfARun) {
    const Biquad f = lowPass1k();
    // Closed form of this section: 1 at DC, Q at the corner, 0 at Nyquist.
    EXPECT_NEAR(f.magnitude(0, 48000), 1.0, 1e-12);
    EXPECT_NEAR(f.magnitude(1000, 48000), 2.0, 1e-9);
    EXPECT_NEAR(f.magnitude(24000, 48000), 0.0, 1e-9);
    // A run's steady-state amplitude agrees with the magnitude.
    for (double freq : {250.0, 1000.0, 3000.0}) {
        const Samples out = f.process(test::sine(freq, 48000, 48000));
        const double gain = test::rms(out, 24000, 48000) / std::sqrt(0.5);
        EXPECT_NEAR(gain, f.magnitude(freq, 48000), 2e-3) << freq;
    }
    // The squared denominator is floored: a section with a pole on the unit circle stays finite.
    const Biquad pole{1, 0, 0, -2, 1}; // double pole at z = 1
    EXPECT_TRUE(std::isfinite(pole.magnitude(0, 48000)));
    EXPECT_TRUE(f.process({}).empty());
}

TEST(DspBiquad, RunIsTransposedDirectFormTwoRoundedTo32Bits) {
    const Biquad f{0.5, 0.25, -0.125, -0.3, 0.2};
    const Samples x = test::noise(100, 1.0, 7);
    double s1 = 0, s2 = 0;
    const Samples y = f.process(x);
    for (size_t i = 0; i < x.size(); ++i) {
        const double in = x[i], out = f.b0 * in + s1;
        s1 = f.b1 * in - f.a1 * out + s2;
        s2 = f.b2 * in - f.a2 * out;
        ASSERT_EQ(y[i], float(out)) << i;
    }
}

TEST(DspBiquad, ChannelsRunFromZeroStateAndCancelAtEveryCheckpoint) {
    const Biquad f = lowPass1k();
    const AudioClip clip = test::clipOf({test::noise(10000, 0.5, 1), test::noise(10000, 0.5, 2)}, 48000);
    CountingCancel counter;
    const auto out = f.processChannelsCancellable(clip.channels, counter.test());
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    EXPECT_EQ(*(*out)[0], f.process(clip.channel(0)));
    EXPECT_EQ(*(*out)[1], f.process(clip.channel(1)));
    // Per channel: before, at 0, 4096 and 8192, after; then once at the end.
    EXPECT_EQ(counter.calls, 11);

    // One short channel: before, at sample 0, after, end. Cancelling on any of them gives nothing.
    const AudioClip shortClip = test::clipOf({test::noise(100, 0.5, 3)}, 48000);
    for (int at = 1; at <= 4; ++at) {
        CountingCancel cancel{0, at};
        EXPECT_FALSE(f.processChannelsCancellable(shortClip.channels, cancel.test())) << at;
        EXPECT_EQ(cancel.calls, at);
    }
    CountingCancel none;
    EXPECT_TRUE(f.processChannelsCancellable(shortClip.channels, none.test()));
    EXPECT_EQ(none.calls, 4);
}

TEST(DspToneEq, EmptyGainsAndRangesLeaveAudioAlone) {
    const AudioClip clip = test::clipOf({test::noise(20000, 0.8, 4), test::noise(20000, 0.8, 5)}, 48000);
    const AudioClip plain = equalized(clip, std::nullopt, {}, neverCancelled);
    EXPECT_EQ(plain.channel(0), clip.channel(0));
    EXPECT_EQ(plain.channel(1), clip.channel(1));

    const TimeRange range{0.1, 0.2};
    const FrameRange frames = clip.bounds(range);
    const AudioClip boosted = equalized(clip, range, {6, -6, 9}, neverCancelled);
    for (size_t c = 0; c < 2; ++c) {
        const Samples &in = clip.channel(c), &out = boosted.channel(c);
        for (int64_t i = 0; i < clip.frames(); ++i) {
            if (i <= frames.start || i >= frames.end - 1) {
                ASSERT_EQ(out[size_t(i)], in[size_t(i)]) << i;
            }
        }
        EXPECT_NE(out[size_t(frames.start + 1000)], in[size_t(frames.start + 1000)]);
    }
}

TEST(DspToneEq, HighBandSitsAt8kHzOr35PercentOfTheRate) {
    struct Case {
        double rate, centre;
    };
    for (const Case& c : {Case{44100, 8000}, Case{16000, 5600}}) {
        const int64_t n = int64_t(c.rate);
        const AudioClip clip = test::clipOf({test::sine(c.centre, c.rate, n, 0.1)}, c.rate);
        const AudioClip out = equalized(clip, std::nullopt, {0, 0, 12}, neverCancelled);
        const double gain = test::rms(out.channel(0), size_t(n / 2), size_t(n)) /
                            test::rms(clip.channel(0), size_t(n / 2), size_t(n));
        EXPECT_NEAR(gain, std::pow(10.0, 12.0 / 20), 0.01) << c.rate;
    }
}

TEST(DspToneEq, CancellingGivesBackTheInput) {
    const AudioClip clip = test::clipOf({test::noise(9000, 0.5, 6)}, 48000);
    // Calls: at once, band passes at 0/4096/8192, mix pass at 0/4096/8192, end.
    CountingCancel counter;
    equalized(clip, std::nullopt, {3}, counter.test());
    EXPECT_EQ(counter.calls, 8);
    for (int at = 1; at <= 8; ++at) {
        CountingCancel cancel{0, at};
        EXPECT_TRUE(test::sameBuffers(equalized(clip, std::nullopt, {3}, cancel.test()), clip)) << at;
    }
}

} // namespace
} // namespace tq
