// The time and pitch transform: exact lengths, identity, refusals before any work, and what the
// Rubber Band and soxr units do to real tones and clicks, measured by our detector and by aubio.
#include "main/musical/MusicalTransform.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/musical/Transients.hpp"
#include "tests/musical/MusicAudioSupport.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace tq;
using namespace tq::test;

namespace {

const char* kRangeMessage =
    "Use mono/stereo audio, a speed from 25% to 400%, and pitch within ±24 semitones.";

} // namespace

TEST(MusicalTransform, ExactLengthsInBothModes) {
    struct Case {
        std::int64_t frames;
        double speed;
        std::int64_t expected;
    };
    const Case cases[] = {{48000, 2, 24000}, {48000, 0.5, 96000},  {10, 3, 3},
                          {1, 4, 1},         {48000, 0.75, 64000}, {1000, 1.5, 667}};
    for (bool preserve : {true, false})
        for (const Case& c : cases) {
            const AudioClip input = tone(440, 48000, double(c.frames) / 48000, 2);
            const AudioClip output = musicalTransform(input, c.speed, 0, preserve);
            EXPECT_EQ(output.frames(), c.expected)
                << c.frames << " at " << c.speed << " preserve " << preserve;
            EXPECT_EQ(output.channelCount(), 2u);
            EXPECT_EQ(output.rate, 48000);
        }
    // +1200 cents keeps the length exactly.
    const AudioClip input = tone(440, 44100, 0.5, 1);
    EXPECT_EQ(musicalTransform(input, 1, 1200, true).frames(), input.frames());
}

TEST(MusicalTransform, IdentityReturnsTheInputItself) {
    const AudioClip input = tone(440, 48000, 0.2, 2);
    for (bool preserve : {true, false}) {
        EXPECT_TRUE(sameBuffers(musicalTransform(input, 1, 0, preserve), input));
        EXPECT_TRUE(sameBuffers(musicalTransform(input, 1.0000005, -0.0000005, preserve), input));
    }
    // Tape style ignores cents but still renders through the varispeed unit at rate 1.
    const AudioClip rendered = musicalTransform(input, 1, 0.5, false);
    EXPECT_FALSE(sameBuffers(rendered, input));
    EXPECT_EQ(rendered.frames(), input.frames());
    double worst = 0;
    for (std::size_t i = 0; i < std::size_t(input.frames()); ++i)
        worst = std::max(worst, double(std::fabs(rendered.channel(0)[i] - input.channel(0)[i])));
    EXPECT_LT(worst, 0.01);
}

TEST(MusicalTransform, RefusalsBeforeAnyWork) {
    const AudioClip mono = tone(440, 48000, 0.1, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        AudioClip clip;
        double speed, cents;
    };
    const Case cases[] = {
        {"speed 0.24", mono, 0.24, 0}, {"speed 4.01", mono, 4.01, 0},
        {"speed NaN", mono, nan, 0},   {"cents 2400.5", mono, 1, 2400.5},
        {"cents NaN", mono, 1, nan},   {"three channels", tone(440, 48000, 0.1, 3), 1, 0},
    };
    for (const Case& c : cases)
        for (bool preserve : {true, false})
            EXPECT_EQ(messageOf([&] { musicalTransform(c.clip, c.speed, c.cents, preserve); }), kRangeMessage)
                << c.what;
    // 301 s at half speed would last 602 s (a low rate keeps the fixture small).
    const AudioClip longClip = AudioClip::fromSamples({Samples(301000, 0.0f)}, 1000);
    EXPECT_EQ(messageOf([&] { musicalTransform(longClip, 0.5, 0, true); }),
              "Stretched audio exceeds the current file-size limit.");
    // 2^26 samples over both channels is the other bound.
    const AudioClip wide = AudioClip::fromSamples({Samples(17000000, 0.0f), Samples(17000000, 0.0f)}, 192000);
    EXPECT_EQ(messageOf([&] { musicalTransform(wide, 0.5, 0, false); }),
              "Stretched audio exceeds the current file-size limit.");
}

TEST(MusicalTransform, TonesKeepOrMoveTheirPitch) {
    struct Case {
        double speed, cents;
        bool preserve;
        double expected;
    };
    const Case cases[] = {
        {0.5, 0, true, 440},  {0.75, 0, true, 440},  {2, 0, true, 440},  {1, 1200, true, 880},
        {0.5, 0, false, 220}, {0.75, 0, false, 330}, {2, 0, false, 880},
    };
    const AudioClip input = tone(440, 48000, 1.0, 2);
    for (const Case& c : cases) {
        const AudioClip output = musicalTransform(input, c.speed, c.cents, c.preserve);
        const std::optional<double> ours = detectedPitch(output);
        ASSERT_TRUE(ours) << c.speed << " " << c.cents;
        EXPECT_LT(std::fabs(centsBetween(*ours, c.expected)), 10)
            << c.speed << " " << c.cents << ": " << *ours;
        const double aubio = aubioPitch(output);
        EXPECT_LT(std::fabs(centsBetween(aubio, c.expected)), 10)
            << c.speed << " " << c.cents << ": " << aubio;
        if (c.cents != 0) {
            EXPECT_EQ(output.frames(), input.frames());
        }
    }
}

TEST(MusicalTransform, PitchShiftKeepsClicksInTime) {
    // Latency of the time-pitch unit is removed: onsets stay within 2 ms under a pure pitch shift.
    const AudioClip clicks = bursts({4800, 16000, 30000, 41000}, 48000, 48000);
    const std::vector<std::int64_t> before = transients(clicks, 0.2);
    ASSERT_EQ(before.size(), 4u);
    // Wide shifts smear a click over the processor's window (the rubberband command line moves
    // them further still), so they get 6 ms; an unremoved start delay would be tens of ms.
    const struct {
        double cents;
        std::int64_t tolerance;
    } shifts[] = {{1, 96}, {300, 96}, {-300, 96}, {-700, 288}, {1200, 288}};
    for (const auto& shift : shifts) {
        const std::vector<std::int64_t> after =
            transients(musicalTransform(clicks, 1, shift.cents, true), 0.2);
        ASSERT_EQ(after.size(), before.size()) << shift.cents;
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_LE(std::llabs(after[i] - before[i]), shift.tolerance) << shift.cents << " onset " << i;
    }
}
