// What the loudness code keeps between measurements and results: reports of unchanged buffers and
// the memory of results already given back.
#include "main/loudness/MeasurementCache.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/loudness/SampleBufferReuse.hpp"
#include "tests/loudness/LoudnessTestSupport.hpp"

#include <gtest/gtest.h>

using namespace tq;

TEST(MeasurementCache, SameBuffersAreMeasuredOnceAndChangedOnesAgain) {
    const AudioClip clip = tqtest::programme(48000, 2);
    int asked = 0;
    const CancelTest counting = [&asked] {
        ++asked;
        return false;
    };
    const std::optional<AudioReport> first = MeasurementCache::report(clip, counting);
    ASSERT_TRUE(first);
    const int measuring = asked;
    EXPECT_GT(measuring, 2);

    // A copy of the clip shares its buffers: the kept report, after one question.
    const AudioClip copy = clip;
    asked = 0;
    const std::optional<AudioReport> again = MeasurementCache::report(copy, counting);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->integrated, first->integrated);
    EXPECT_EQ(again->momentary, first->momentary);

    // Equal samples in other buffers, or the same buffers at another rate, are measured.
    const AudioClip equal = AudioClip::fromSamples({*clip.channels[0], *clip.channels[1]}, 48000);
    asked = 0;
    MeasurementCache::report(equal, counting);
    EXPECT_EQ(asked, measuring);
    asked = 0;
    MeasurementCache::report(AudioClip(clip.channels, 44100), counting);
    EXPECT_EQ(asked, measuring);

    // A cancelled measurement is not kept.
    const AudioClip other = tqtest::programme(48000, 1);
    EXPECT_FALSE(MeasurementCache::report(other, [] { return true; }));
    asked = 0;
    EXPECT_TRUE(MeasurementCache::report(other, counting));
    EXPECT_GT(asked, 1);
    // And a kept one still answers a cancel.
    EXPECT_FALSE(MeasurementCache::report(other, [] { return true; }));
}

TEST(SampleBufferReuse, ResultsGivenBackAreWrittenIntoWhileTheReuseLasts) {
    const AudioClip clip = tqtest::programme(48000, 30); // long enough to be worth keeping
    const float* first = nullptr;
    {
        const SampleBufferReuse reuse;
        NormalisedAudio a = normalised(clip, "Peak", -3, -1, false, false, false);
        first = a.audio.channels[0]->data();
        const Samples expected = *a.audio.channels[0];
        a = NormalisedAudio{};
        // Memory asked for meanwhile elsewhere does not get the kept buffer.
        const Samples elsewhere(clip.channels[0]->size() * 2, 1.0f);
        const NormalisedAudio b = normalised(clip, "Peak", -3, -1, false, false, false);
        EXPECT_EQ(b.audio.channels[0]->data(), first);
        EXPECT_EQ(*b.audio.channels[0], expected);
    }
    // A result that outlives the reuse keeps its samples; the reuse's end frees only what it kept.
    NormalisedAudio kept;
    {
        const SampleBufferReuse reuse;
        kept = normalised(clip, "Peak", -6, -1, false, false, false);
    }
    EXPECT_EQ(kept.audio.frames(), clip.frames());
    EXPECT_NEAR(kept.report.peak, -6, 1e-4);
}
