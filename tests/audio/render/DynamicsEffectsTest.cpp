// Compressor, limiter and de-esser on steady levels, spikes and sines.
#include "RenderTestSupport.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace tq::test;

// Settled gain reduction in dB of a compressor fed a steady level for one second.
double settledReduction(ParameterValues values, double levelDb) {
    const float level = float(std::pow(10.0, levelDb / 20));
    const AudioClip input = clipOf({constant(48000, level), constant(48000, -level)}, 48000);
    const AudioClip out = effectProcessed(input, slot(EffectKind::compressor, std::move(values)));
    return -20 * std::log10(double(out.channel(0).back()) / double(level));
}

TEST(CompressorEffect, StaticCurveInBothDetectorModes) {
    struct Case {
        const char* what;
        ParameterValues values;
        double levelDb;
        double reduction;
    } cases[] = {
        {"12 dB over at 3:1", {{"threshold", -18}, {"ratio", 3}}, 0, 12},
        {"under the threshold", {{"threshold", -18}, {"ratio", 3}}, -30, 0},
        {"4:1", {{"threshold", -18}, {"ratio", 4}}, -6, 9},
        {"middle of the knee", {{"threshold", -18}, {"ratio", 3}, {"knee", 6}}, -18, 0.5},
        {"inside the knee", {{"threshold", -18}, {"ratio", 3}, {"knee", 6}}, -16, 2.0 / 3 * 25 / 12},
        {"above the knee", {{"threshold", -18}, {"ratio", 3}, {"knee", 6}}, -6, 8},
        {"limited by range", {{"threshold", -18}, {"ratio", 3}, {"range", 6}}, 0, 6},
    };
    for (const Case& c : cases) {
        for (double detector : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(c.what) + (detector > 0 ? " (RMS)" : " (peak)"));
            ParameterValues values = c.values;
            values["detector"] = detector;
            values["range"] = values.count("range") ? values["range"] : 60;
            EXPECT_NEAR(settledReduction(values, c.levelDb), c.reduction, 1e-4);
        }
    }
}

TEST(CompressorEffect, MakeupAndMixActAsOnePerFrameGain) {
    const AudioClip input = clipOf({programme(48000, 12000, 1), programme(48000, 12000, 2)}, 48000);
    // Ratio 1: no reduction, so every frame gets wet x makeup + dry.
    const AudioClip flat =
        effectProcessed(input, slot(EffectKind::compressor, {{"ratio", 1}, {"makeup", 6}, {"mix", 50}}));
    const float g = float(std::pow(10.0, 6.0 / 20) * 0.5 + 0.5);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 12000; ++i)
            ASSERT_EQ(flat.channel(c)[i], input.channel(c)[i] * g);
    // Mix 0: the input, whatever else is set.
    const AudioClip dry = effectProcessed(
        input, slot(EffectKind::compressor, {{"threshold", -48}, {"ratio", 12}, {"makeup", 18}, {"mix", 0}}));
    EXPECT_TRUE(sameSamples(dry, input));
}

TEST(CompressorEffect, ChannelsShareOneGainAndRangeBoundsIt) {
    const double rate = 48000;
    const AudioClip input = clipOf({programme(rate, 24000, 7), sine(300, rate, 24000, 0.01)}, rate);
    const AudioClip out =
        effectProcessed(input, slot(EffectKind::compressor,
                                    {{"threshold", -40}, {"ratio", 12}, {"attack", 0.1}, {"range", 6}}));
    const float floor = float(std::pow(10.0, -6.0 / 20));
    for (size_t i = 0; i < 24000; ++i) {
        const float l = input.channel(0)[i], r = input.channel(1)[i];
        if (std::fabs(l) < 1e-3f || std::fabs(r) < 1e-4f) continue;
        const double gl = double(out.channel(0)[i]) / l, gr = double(out.channel(1)[i]) / r;
        ASSERT_NEAR(gl, gr, 1e-6) << "the quiet channel follows the loud one at " << i;
        ASSERT_GE(gl, floor - 1e-6) << "more than 6 dB of reduction at " << i;
    }
    // The loud left channel drives the reduction down to the range.
    EXPECT_NEAR(double(out.channel(1)[23000]) / input.channel(1)[23000], floor, 0.01);
}

TEST(LimiterEffect, CeilingHoldsAndQuietAudioPassesUnchanged) {
    const double rate = 44100;
    const AudioClip input = clipOf({programme(rate, 20000, 1), programme(rate, 20000, 2)}, rate);
    for (double ceiling : {-12.0, -3.0, 0.0}) {
        const AudioClip out =
            effectProcessed(input, slot(EffectKind::limiter, {{"ceiling", ceiling}, {"drive", 12}}));
        const float C = float(std::pow(10.0, ceiling / 20));
        for (size_t c = 0; c < 2; ++c)
            EXPECT_LE(peak(out.channel(c), 0, 20000), C) << ceiling;
    }
    // Drive 0 and every peak below the ceiling: nothing changes.
    const AudioClip quiet = clipOf({sine(440, rate, 20000, 0.5), sine(660, rate, 20000, 0.7)}, rate);
    EXPECT_TRUE(sameSamples(effectProcessed(quiet, slot(EffectKind::limiter, {{"ceiling", -1}})), quiet));
}

TEST(LimiterEffect, GainFallsOneLookaheadBeforeAPeakAndRecoversWithTheRelease) {
    struct Case {
        double rate;
        int64_t lookahead;
    } cases[] = {{44100, 220}, {48000, 240}, {96000, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const int64_t spike = 3000;
        Samples s = constant(12000, 0.01f);
        s[size_t(spike)] = 1.0f;
        const AudioClip out = effectProcessed(clipOf({s}, c.rate),
                                              slot(EffectKind::limiter, {{"ceiling", -6}, {"release", 80}}));
        const Samples& y = out.channel(0);
        auto gain = [&](int64_t n) { return double(y[size_t(n)]) / double(s[size_t(n)]); };
        const double held = std::pow(10.0, -6.0 / 20);
        EXPECT_NEAR(gain(spike - c.lookahead), 1.0, 1e-6);
        EXPECT_NEAR(gain(spike - c.lookahead + 1), held, 1e-5);
        EXPECT_NEAR(y[size_t(spike)], held, 1e-5);
        // After the peak: a one-pole return towards 1 with an 80 ms time constant.
        const int64_t tau = int64_t(0.08 * c.rate);
        EXPECT_GT(gain(spike + 1), held);
        EXPECT_NEAR(gain(spike + tau), 1 - (1 - held) * std::exp(-1.0), 0.002);
    }
}

// The limiter as it first rendered: every frame's driven peak in a first pass over the whole clip,
// then the gains; its peaks now live in a ring as long as the window, with the same samples out.
std::vector<Samples> twoPassLimited(std::vector<Samples> work, double rate, double drive, double ceiling,
                                    double release) {
    const float D = float(std::pow(10.0, drive / 20)), C = float(std::pow(10.0, ceiling / 20));
    const int64_t L = std::max<int64_t>(1, int64_t(0.005 * rate));
    const float r = float(std::exp(-1 / (release * rate / 1000)));
    const int64_t frames = int64_t(work.front().size());
    std::vector<float> peaks(static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; ++n) {
        float m = 0;
        for (const Samples& channel : work)
            m = std::max(m, std::fabs(channel[size_t(n)]));
        peaks[size_t(n)] = D * m;
    }
    float g = 1;
    for (int64_t n = 0; n < frames; ++n) {
        const float m = *std::max_element(peaks.begin() + n, peaks.begin() + std::min(n + L, frames));
        float t = std::min(m >= 1e-12f ? C / m : C / 1e-12f, 1.0f);
        g = g > t ? t : t * (1 - r) + g * r;
        for (Samples& channel : work)
            channel[size_t(n)] = std::clamp(channel[size_t(n)] * D * g, -C, C);
    }
    return work;
}

TEST(LimiterEffect, RendersWhatTheTwoPassLimiterRendered) {
    struct Case {
        double rate;
        size_t frames;
        double drive, ceiling, release;
    } cases[] = {
        {48000, 20000, 12, -1, 50}, // window of 240 frames
        {44100, 100, 6, -6, 10},    // a clip shorter than the window
        {8000, 40, 20, -0.1, 500},  // a window of exactly 40 frames
        {192000, 9001, 0, -12, 10}, // fast release, a window of 960 frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::uint32_t seed = 5;
        std::vector<Samples> channels(2, Samples(c.frames));
        for (Samples& channel : channels)
            for (size_t i = 0; i < c.frames; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // Bursts, so that peaks leave the window while louder ones wait in it.
                channel[i] = (float(seed >> 8) / float(1 << 24) - 0.5f) * (i % 997 < 50 ? 4.0f : 0.5f);
            }
        const AudioClip out = effectProcessed(
            clipOf(channels, c.rate),
            slot(EffectKind::limiter, {{"drive", c.drive}, {"ceiling", c.ceiling}, {"release", c.release}}));
        const std::vector<Samples> expected = twoPassLimited(channels, c.rate, c.drive, c.ceiling, c.release);
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(out.channel(ch), expected[ch]);
    }
}

TEST(DeesserEffect, ScalesOnlyTheSibilanceBandAndNeverBeyondItsRange) {
    const double rate = 48000;
    const AudioClip low = clipOf({sine(100, rate, 48000)}, rate);
    EXPECT_TRUE(sameSamples(effectProcessed(low, slot(EffectKind::deesser)), low));

    // A loud 8 kHz tone: its band (the input high-passed at 1 kHz and again at the sibilance
    // cutoff, 12 dB per octave each) is held at the floor of -6 dB, and the rest passes. The band
    // is phase-shifted against the tone, so the tone as a whole drops by less than 6 dB.
    const Samples tone = sine(8000, rate, 48000);
    const AudioClip hiss = clipOf({tone, sine(8000, rate, 48000, 1.0, 1.0)}, rate);
    const AudioClip out = effectProcessed(
        hiss, slot(EffectKind::deesser, {{"threshold", -24}, {"reduction", 6}, {"frequency", 5500}}));
    auto highpass = [&](double f) {
        const double w = 2 * M_PI * f / rate, c = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0),
                     a0 = 1 + alpha;
        Biquad b;
        b.b0 = b.b2 = (1 + c) / 2 / a0, b.b1 = -(1 + c) / a0, b.a1 = -2 * c / a0, b.a2 = (1 - alpha) / a0;
        return b;
    };
    const Samples band = highpass(5500).process(highpass(1000).process(tone));
    const double floor = std::pow(10.0, -6.0 / 20);
    for (size_t i = 2000; i < 48000; ++i)
        ASSERT_NEAR(out.channel(0)[i], tone[i] - band[i] * (1 - floor), 2e-6) << i;
    for (size_t c = 0; c < 2; ++c) {
        const double drop =
            20 * std::log10(rms(hiss.channel(c), 24000, 48000) / rms(out.channel(c), 24000, 48000));
        EXPECT_GT(drop, 0.3) << c;
        EXPECT_LE(drop, 6.0) << c;
    }

    const AudioClip silence = clipOf({constant(9000, 0), constant(9000, 0)}, rate);
    EXPECT_TRUE(sameSamples(effectProcessed(silence, slot(EffectKind::deesser)), silence));
}

} // namespace
} // namespace tq
