// A clip can be built with channels of different lengths. Every offline routine treats it as the
// clip whose channels are cut or padded with silence to the first channel's length.
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/FrameAligned.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/dsp/FrequencyAttenuation.hpp"
#include "main/audio/dsp/AnalyserPixels.hpp"
#include "main/audio/dsp/ToneEqualizer.hpp"

#include "main/audio/model/RackEffect.hpp"

#include "audio/dsp/DspTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tq {
namespace {

using test::clipOf;
using test::noise;

void expectSameSamples(const AudioClip& actual, const AudioClip& expected) {
    ASSERT_EQ(actual.channelCount(), expected.channelCount());
    for (size_t c = 0; c < actual.channelCount(); ++c)
        EXPECT_EQ(actual.channel(c), expected.channel(c)) << "channel " << c;
}

TEST(DspUnevenChannels, AlignedClipKeepsItsBuffersAndOthersAreCutOrPadded) {
    const AudioClip even = clipOf({noise(100, 0.5, 1), noise(100, 0.5, 2)}, 1000);
    EXPECT_TRUE(test::sameBuffers(frameAligned(even), even));

    const Samples first = noise(100, 0.5, 3), shorter = noise(40, 0.5, 4), longer = noise(300, 0.5, 5);
    const AudioClip aligned = frameAligned(clipOf({first, shorter, longer}, 1000));
    Samples padded = shorter;
    padded.resize(100, 0.0f);
    EXPECT_EQ(aligned.channel(0), first);
    EXPECT_EQ(aligned.channel(1), padded);
    EXPECT_EQ(aligned.channel(2), Samples(longer.begin(), longer.begin() + 100));
}

TEST(DspUnevenChannels, EveryRoutineWorksOnTheAlignedClip) {
    const double rate = 8000;
    const Samples longChannel = noise(12000, 0.5, 11), shortChannel = noise(700, 0.5, 12);
    const AudioClip uneven = clipOf({longChannel, shortChannel}, rate);
    const AudioClip aligned = frameAligned(uneven);
    const TimeRange middle{0.5, 1.2};

    const std::vector<std::pair<const char*, std::function<AudioClip(const AudioClip&)>>> routines = {
        {"equalized",
         [&](const AudioClip& c) {
             return equalized(c, middle, {6, -3, 9}, neverCancelled);
         }},
        {"gate",
         [](const AudioClip& c) {
             return advancedEffect(
                 c,
                 RackEffect(EffectKind::gate,
                            {{"threshold", -6}, {"reduction", 30}, {"attack", 1}, {"release", 20}}),
                 neverCancelled);
         }},
        {"shortClickRepaired",
         [](const AudioClip& c) {
             return shortClickRepaired(c, {0.5, 0.501});
         }},
        {"spikesRemoved", [&](const AudioClip& c) { return spikesRemoved(c, middle, 100); }},
        {"bandMastered",
         [&](const AudioClip& c) {
             return bandMastered(c, middle, {50, 100, 150}, {0, 0, 0}, 0, false);
         }},
        {"spectralAttenuated",
         [&](const AudioClip& c) {
             return spectralAttenuated(c, middle, {500, 2000}, -20);
         }},
        {"denoised", [](const AudioClip& c) { return denoised(c, noisePrint(c), 20, 1); }},
    };
    for (const auto& [name, routine] : routines) {
        SCOPED_TRACE(name);
        const AudioClip out = routine(uneven);
        expectSameSamples(out, routine(aligned));
        EXPECT_EQ(out.channel(1).size(), longChannel.size());
    }

    const AudioReport report = AudioReport::measure(uneven), expected = AudioReport::measure(aligned);
    EXPECT_EQ(report.peak, expected.peak);
    EXPECT_EQ(report.dc, expected.dc);
    EXPECT_EQ(report.momentary, expected.momentary);
    EXPECT_EQ(spectrum(uneven).bytes, spectrum(aligned).bytes);
    EXPECT_EQ(zeroBoundary(uneven, 1.0), zeroBoundary(aligned, 1.0));
}

} // namespace
} // namespace tq
