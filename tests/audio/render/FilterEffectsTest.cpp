// High-pass, low-pass and notch filters on sines and steps.
#include "RenderTestSupport.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace tq::test;

// Steady-state gain in dB of a slot on a sine (measured over the second half of one second).
double gainDb(const RackEffect& effect, double frequency, double rate = 48000) {
    const int64_t frames = int64_t(rate);
    const AudioClip input = clipOf({sine(frequency, rate, frames, 0.5)}, rate);
    const AudioClip output = effectProcessed(input, effect);
    const size_t from = size_t(frames / 2), to = size_t(frames);
    return 20 * std::log10(rms(output.channel(0), from, to) / rms(input.channel(0), from, to));
}

// The response of a digital Butterworth filter of an order (bilinear transform, warped cutoff).
double butterworthDb(double frequency, double cutoff, double rate, int order, bool highpass) {
    const double ratio = std::tan(M_PI * frequency / rate) / std::tan(M_PI * cutoff / rate);
    const double x = highpass ? 1 / ratio : ratio;
    return -10 * std::log10(1 + std::pow(x, 2 * order));
}

TEST(FilterEffects, HighpassSlopesAttenuateAsButterworthCascades) {
    // At the cutoff every order is 3 dB down; below it 12, 24 or 48 dB per octave show.
    struct Case {
        double slope;
        int order;
    } cases[] = {
        {0, 2},   {1, 4}, {2, 8}, {1.4, 4}, // read as the nearest whole number
        {1.6, 8}, {7, 8},                   // limited to the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("slope " + std::to_string(c.slope));
        const RackEffect hp = slot(EffectKind::highpass, {{"cutoff", 400}, {"slope", c.slope}});
        EXPECT_NEAR(gainDb(hp, 400), -3.01, 0.05);
        EXPECT_NEAR(gainDb(hp, 200), butterworthDb(200, 400, 48000, c.order, true), 0.1);
        EXPECT_NEAR(gainDb(hp, 6400), 0, 0.01);
    }
    EXPECT_NEAR(gainDb(slot(EffectKind::highpass, {{"cutoff", 80}}), 80), -3.01, 0.05);
}

TEST(FilterEffects, HighpassRejectsDirectCurrent) {
    for (double rate : {44100.0, 96000.0}) {
        Samples offset(size_t(rate), 0.5f);
        const Samples tone = sine(1000, rate, int64_t(rate), 0.25);
        for (size_t i = 0; i < offset.size(); ++i)
            offset[i] += tone[i];
        const AudioClip out = effectProcessed(clipOf({offset}, rate),
                                              slot(EffectKind::highpass, {{"cutoff", 20}, {"slope", 1}}));
        const Samples& y = out.channel(0);
        double mean = 0;
        for (size_t i = size_t(rate / 2); i < y.size(); ++i)
            mean += y[i];
        mean /= double(y.size() - size_t(rate / 2));
        EXPECT_LT(std::fabs(mean), 1e-4) << rate;
        EXPECT_NEAR(rms(y, size_t(rate / 2), y.size()), 0.25 / std::sqrt(2.0), 0.002);
    }
}

TEST(FilterEffects, LowpassResonanceAndSlope) {
    // q 4 at one section lifts the cutoff by about 20 log10(4) dB; q 1/sqrt 2 is plain Butterworth.
    EXPECT_NEAR(gainDb(slot(EffectKind::lowpass, {{"cutoff", 2000}, {"q", 4}}), 2000), 12.04, 0.1);
    EXPECT_NEAR(gainDb(slot(EffectKind::lowpass, {{"cutoff", 2000}, {"q", 0.7071067811865476}}), 2000), -3.01,
                0.05);
    EXPECT_NEAR(
        gainDb(slot(EffectKind::lowpass, {{"cutoff", 2000}, {"q", 0.7071067811865476}, {"slope", 2}}), 2000),
        -3.01, 0.05);
    // With four sections the resonance lifts only the last one: the gain at the cutoff is the
    // Butterworth -3 dB raised by q / (1/sqrt 2).
    EXPECT_NEAR(gainDb(slot(EffectKind::lowpass, {{"cutoff", 2000}, {"q", 2}, {"slope", 2}}), 2000),
                -3.01 + 20 * std::log10(2 / 0.7071067811865476), 0.1);
    EXPECT_NEAR(
        gainDb(slot(EffectKind::lowpass, {{"cutoff", 1000}, {"slope", 1}, {"q", 0.7071067811865476}}), 4000),
        butterworthDb(4000, 1000, 48000, 4, false), 0.1);
    EXPECT_NEAR(gainDb(slot(EffectKind::lowpass, {{"cutoff", 4000}}), 100), 0, 0.01);
}

TEST(FilterEffects, NotchRemovesItsFrequencyOnly) {
    const RackEffect notch = slot(EffectKind::notch, {{"frequency", 1000}});
    EXPECT_LT(gainDb(notch, 1000), -60);
    EXPECT_NEAR(gainDb(notch, 100), 0, 0.05);
    EXPECT_NEAR(gainDb(notch, 10000), 0, 0.05);
}

TEST(FilterEffects, CutoffsAboveTheLimitActAtIt) {
    // At 44100 Hz 0.45 x rate is 19845 Hz: a cutoff of 20000 Hz renders exactly as 19845 Hz.
    const double rate = 44100;
    const AudioClip input = clipOf({programme(rate, 8000, 3)}, rate);
    EXPECT_TRUE(
        sameSamples(effectProcessed(input, slot(EffectKind::lowpass, {{"cutoff", 20000}, {"q", 2}})),
                    effectProcessed(input, slot(EffectKind::lowpass, {{"cutoff", 19845}, {"q", 2}}))));
    const double low = 16000; // 0.45 x 16000 = 7200 Hz
    const AudioClip narrow = clipOf({programme(low, 8000, 4)}, low);
    EXPECT_TRUE(sameSamples(effectProcessed(narrow, slot(EffectKind::notch, {{"frequency", 15000}})),
                            effectProcessed(narrow, slot(EffectKind::notch, {{"frequency", 7200}}))));
}

} // namespace
} // namespace tq
