#include "main/diagnostics/ReferenceLoudness.hpp"
#include "main/audio/dsp/AudioReport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tq;

namespace {

AudioClip tone(size_t channels, double rate, double seconds, double amplitude = 0.25) {
    std::vector<Samples> samples(channels, Samples(size_t(rate * seconds)));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < samples[c].size(); ++i)
            samples[c][i] =
                float(amplitude * std::sin(2 * std::numbers::pi * 440 * double(i) / rate + double(c)));
    return AudioClip::fromSamples(std::move(samples), rate);
}

} // namespace

TEST(ReferenceLoudness, SilenceShortAndWideClips) {
    const AudioReport silence =
        legacyMeasure(AudioClip::fromSamples({Samples(48000, 0.0f), Samples(48000, 0.0f)}, 48000));
    EXPECT_EQ(silence.peak, -300);
    EXPECT_EQ(silence.rms, -300);
    ASSERT_EQ(silence.momentary.size(), 7u); // floor((48000 - 19200) / 4800) + 1
    for (double value : silence.momentary)
        EXPECT_NEAR(value, -300.691, 1e-9);
    EXPECT_FALSE(silence.integrated);
    EXPECT_FALSE(silence.correlation);

    Samples clipped(1000, 0.1f);
    clipped[3] = 1.0f;
    clipped[4] = -1.0f;
    const AudioReport shortClip = legacyMeasure(AudioClip::fromSamples({clipped}, 48000));
    EXPECT_TRUE(shortClip.momentary.empty());
    EXPECT_FALSE(shortClip.integrated);
    EXPECT_FALSE(shortClip.correlation);
    EXPECT_EQ(shortClip.clipped, 2);
    EXPECT_EQ(shortClip.peak, 0);

    const AudioReport wide = legacyMeasure(tone(3, 48000, 1));
    EXPECT_TRUE(wide.momentary.empty());
    EXPECT_FALSE(wide.integrated);
    EXPECT_EQ(wide.dc.size(), 3u);
    EXPECT_NEAR(wide.peak, 20 * std::log10(0.25), 1e-3);
}

TEST(ReferenceLoudness, AgreesWithTheCurrentMeasurementToItsTolerances) {
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (size_t channels : {size_t(1), size_t(2)}) {
            const AudioClip clip = tone(channels, rate, 1.3);
            const AudioReport current = AudioReport::measure(clip);
            const AudioReport reference = legacyMeasure(clip);
            ASSERT_TRUE(current.integrated && reference.integrated);
            EXPECT_NEAR(*current.integrated, *reference.integrated, 1e-8) << rate;
            ASSERT_EQ(current.momentary.size(), reference.momentary.size()) << rate;
            for (size_t i = 0; i < current.momentary.size(); ++i)
                EXPECT_NEAR(current.momentary[i], reference.momentary[i], 1e-7) << rate << " block " << i;
            EXPECT_NEAR(current.rms, reference.rms, 1e-8);
            EXPECT_EQ(current.peak, reference.peak);
            EXPECT_EQ(current.correlation.has_value(), reference.correlation.has_value());
        }
}

TEST(ReferenceLoudness, RatesBelowTenHertzGetLevelsButNoBlocks) {
    // A hop of zero frames would never advance: such rates form no loudness blocks at all.
    for (double rate : {9.0, 5.0, 0.0, -48000.0, std::nan("")}) {
        const AudioReport report = legacyMeasure(AudioClip::fromSamples({Samples(100, 0.5f)}, rate));
        EXPECT_TRUE(report.momentary.empty()) << rate;
        EXPECT_FALSE(report.integrated) << rate;
        EXPECT_NEAR(report.peak, 20 * std::log10(0.5), 1e-12) << rate;
    }
}
