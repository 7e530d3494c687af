// The prepared repair source: its band-split corners against scipy, its monitor mix against the
// offline stereo monitor for every layout, and the sizes it refuses.
#include "main/restoration/RepairAudio.hpp"
#include "live/TonquillLive.h"
#include "main/analysis/SpatialConversion.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sstream>

using namespace tq;
using namespace tq::restorationtest;

TEST(RepairAudio, BandSplitCornersAreThreeDecibelsDownAtEachRate) {
    // corner 1 = min(0.45 R, 200), corner 2 = min(0.45 R, 0.35 R, 4000); scipy evaluates the
    // sections independently of our code.
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy.signal import sosfreqz\n";
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0}) {
        const auto c = RepairAudio::filters(rate);
        const double corners[2] = {std::min(0.45 * rate, 200.0),
                                   std::min({0.45 * rate, 0.35 * rate, 4000.0})};
        for (int s = 0; s < 2; ++s) {
            script << "w,h=sosfreqz([[" << c[5 * s] << "," << c[5 * s + 1] << "," << c[5 * s + 2] << ",1,"
                   << c[5 * s + 3] << "," << c[5 * s + 4] << "]],worN=[" << corners[s] << "],fs=" << rate
                   << ")\n"
                   << "print('%.4f' % (20*np.log10(abs(h[0]))))\n";
        }
    }
    const auto result = testsupport::runProcess({"/usr/bin/python3", "-c", script.str()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output, "-3.0103\n-3.0103\n-3.0103\n-3.0103\n-3.0103\n-3.0103\n-3.0103\n-3.0103\n");
}

TEST(RepairAudio, TheMonitorMixRendersEveryLayoutAsTheStereoMonitorDoes) {
    for (size_t channels : {1u, 2u, 4u, 16u}) {
        for (SpatialFormat format : allSpatialFormats) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::string(rawValue(format)));
            const AudioClip clip = material(channels, 48000, 0.05);
            const auto audio = RepairAudio::make(clip, format);
            const AudioClip expected = stereoMonitor(clip, format);
            ASSERT_EQ(audio->outputs(), expected.channelCount());
            if (channels <= 2) {
                const std::vector<double> identity =
                    channels == 1 ? std::vector<double>{1} : std::vector<double>{1, 0, 0, 1};
                EXPECT_EQ(audio->matrix(), identity);
            }
            const double bypass[12] = {0, 50, 100, 100, 100, 0, 0, 0, 30, 0, double(clip.frames()), 0};
            tq_repair_set(audio->handle(), bypass);
            const int frames = int(clip.frames());
            std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
            tq_repair_block(audio->handle(), left.data(), right.data(), 0, frames, 0, frames, false,
                            audio->matrix().data(), int(audio->outputs()));
            for (int i = 0; i < frames; ++i) {
                ASSERT_NEAR(left[size_t(i)], expected.channel(0)[size_t(i)], 2e-6) << "frame " << i;
                if (expected.channelCount() == 2) {
                    ASSERT_NEAR(right[size_t(i)], expected.channel(1)[size_t(i)], 2e-6) << "frame " << i;
                }
            }
        }
    }
}

TEST(RepairAudio, RefusesWhatThirtyTwoBitCountsOrTheMemoryBudgetCannotHold) {
    const std::uint64_t plenty = std::uint64_t(1) << 62;
    EXPECT_TRUE(RepairAudio::fits(2147483647, 2, plenty));
    EXPECT_FALSE(RepairAudio::fits(2147483648, 1, plenty));
    // Three planes of 4-byte samples: 1000 frames of 2 channels need 24000 bytes.
    EXPECT_TRUE(RepairAudio::fits(1000, 2, 24000));
    EXPECT_FALSE(RepairAudio::fits(1000, 2, 23999));
    EXPECT_TRUE(RepairAudio::fits(0, 0));
}
