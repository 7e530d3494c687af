// The compare bench's audio rules: pooled level, attenuation-only matching and the passage choice.
#include "main/bench/BenchAudio.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace tq {
namespace {

AudioClip constantClip(std::vector<float> levels, int64_t frames, double rate = 48000) {
    std::vector<Samples> samples;
    for (float level : levels)
        samples.emplace_back(size_t(frames), level);
    return AudioClip::fromSamples(std::move(samples), rate);
}

TEST(BenchAudioTest, StatisticsPoolAllChannels) {
    const BenchStatistics halfAndSilent = BenchAudio::statistics(constantClip({0.5f, 0.0f}, 1000));
    EXPECT_NEAR(halfAndSilent.rms, std::sqrt(0.125), 1e-12);
    EXPECT_DOUBLE_EQ(halfAndSilent.peak, 0.5);

    const BenchStatistics empty = BenchAudio::statistics(constantClip({0.0f, 0.0f}, 0));
    EXPECT_EQ(empty.rms, 0);
    EXPECT_EQ(empty.peak, 0);
    EXPECT_EQ(BenchAudio::statistics(AudioClip({}, 48000)), BenchStatistics{});

    // A negative sample counts by its magnitude.
    EXPECT_DOUBLE_EQ(BenchAudio::statistics(constantClip({-0.75f}, 4)).peak, 0.75);
}

TEST(BenchAudioTest, StatisticsRefuseNonFiniteSamplesAnywhere) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        for (size_t where : {size_t(0), size_t(1999)}) {
            std::vector<Samples> samples(2, Samples(1000, 0.25f));
            samples[where / 1000][where % 1000] = bad;
            try {
                BenchAudio::statistics(AudioClip::fromSamples(std::move(samples), 48000));
                ADD_FAILURE() << "accepted " << bad << " at " << where;
            } catch (const PluginError& error) {
                EXPECT_STREQ(error.what(), "A comparison contains non-finite audio");
            }
        }
    }
}

TEST(BenchAudioTest, MatchedGains) {
    struct Case {
        const char* name;
        std::vector<BenchStatistics> input;
        std::vector<double> gains;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"quieter sets the level", {{0.1, 0.5}, {0.2, 0.25}}, {1.0, 0.5}},
        {"a lone version is kept under 0.98 peak", {{0.5, 1.0}}, {0.98}},
        {"all silent", {{0, 0}, {1e-10, 1e-9}}, {0, 0}},
        {"1e-9 counts as silent", {{1e-9, 0.5}, {0.2, 0.4}}, {0, 1.0}},
        {"headroom of a hot peak sets the level", {{0.5, 2.0}, {0.2, 0.3}}, {0.4, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> gains = BenchAudio::matchedGains(c.input);
        ASSERT_EQ(gains.size(), c.gains.size());
        for (size_t i = 0; i < gains.size(); ++i) {
            EXPECT_NEAR(gains[i], c.gains[i], 1e-12) << i;
            EXPECT_LE(gains[i], 1.0);
            EXPECT_LE(c.input[i].peak * gains[i], 0.98 + 1e-12);
        }
    }
}

TEST(BenchAudioTest, MatchedGainsBringUsableEntriesToOneLevel) {
    const std::vector<BenchStatistics> input = {{0.3, 0.9}, {0.05, 0.1}, {0.2, 0.99}, {0, 0}};
    const std::vector<double> gains = BenchAudio::matchedGains(input);
    const double level = input[1].rms * gains[1];
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(input[i].rms * gains[i], level, 1e-12) << i;
    EXPECT_EQ(gains[3], 0);
}

TEST(BenchAudioTest, SegmentBoundsThePassage) {
    struct Case {
        double rate;
        double seconds;
        double start;
        double requested;
        double lower;
        double upper;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {48000, 60, 5, 10, 5, 15},   {48000, 60, 5, 0.2, 5, 6},   {48000, 60, 5, 45, 5, 35},
        {48000, 60, 55, 10, 55, 60}, {48000, 60, -3, 10, 0, 10},  {48000, 60, nan, nan, 0, 1},
        {48000, 60, 60, 10, 60, 60}, {48000, 60, 75, 10, 60, 60}, {96000, 60, 0, 30, 0, 2'000'000.0 / 96000},
        {44100, 60, 0, 30, 0, 30},   {48000, 60, 0, 30, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " start " + std::to_string(c.start) + " for " +
                     std::to_string(c.requested));
        const TimeRange passage = BenchAudio::segment(
            constantClip({0.1f}, int64_t(c.rate * c.seconds), c.rate), c.start, c.requested);
        EXPECT_DOUBLE_EQ(passage.lower, c.lower);
        EXPECT_DOUBLE_EQ(passage.upper, c.upper);
    }
    EXPECT_NEAR(BenchAudio::segment(constantClip({0.1f}, 96000 * 60, 96000), 0, 30).upper, 20.8333, 1e-4);
    const TimeRange none = BenchAudio::segment(AudioClip({}, 48000), 2, 10);
    EXPECT_EQ(none.lower, 0);
    EXPECT_EQ(none.upper, 0);
}

// The pooled level is the "Overall" RMS that sox reports for the same float WAV.
TEST(BenchAudioTest, PooledRmsAgreesWithSox) {
    testsupport::ScratchFolder folder("tq-bench-audio.");
    std::vector<Samples> samples = {test::sine(440, 48000, 96000, 0.6), test::sine(97, 48000, 96000, 0.1)};
    const AudioClip clip = AudioClip::fromSamples(std::move(samples), 48000);
    const std::string file = folder.path() + "/stereo-48k-float.wav";
    clip.writeWav(file, true);
    const testsupport::ProcessResult sox = testsupport::runProcess({"sox", file, "-n", "stats"});
    ASSERT_EQ(sox.exitCode, 0) << sox.error;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(sox.error, match, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << sox.error;
    const double soxDecibels = std::stod(match[1]);
    const double ours = 20 * std::log10(BenchAudio::statistics(clip).rms);
    EXPECT_NEAR(ours, soxDecibels, 0.01);
}

} // namespace
} // namespace tq
