// The peak pyramid: its shape, a table of range edge cases and random ranges against a brute-force
// scan, and ranges of a float WAV against what sox and ffmpeg measure.
#include "main/waveform/WavePeakIndex.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <regex>

using tq::WavePeakIndex;
using tq::WavePeakStatistics;

namespace {

std::vector<float> noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = value(random);
    return samples;
}

// The statistics read sample by sample, the sum of squares in long double.
WavePeakStatistics bruteForce(const std::vector<float>& samples, int64_t start, int64_t end) {
    const int64_t lo = std::max<int64_t>(start, 0), hi = std::min<int64_t>(end, int64_t(samples.size()));
    if (hi <= lo) return {};
    float minimum = INFINITY, maximum = -INFINITY;
    long double sum = 0;
    for (int64_t i = lo; i < hi; ++i) {
        minimum = std::min(minimum, samples[size_t(i)]);
        maximum = std::max(maximum, samples[size_t(i)]);
        sum += (long double)samples[size_t(i)] * samples[size_t(i)];
    }
    return {minimum, maximum, double(std::sqrt(sum / (long double)(hi - lo)))};
}

void expectSame(const WavePeakStatistics& got, const WavePeakStatistics& want, const std::string& what) {
    EXPECT_EQ(got.minimum, want.minimum) << what;
    EXPECT_EQ(got.maximum, want.maximum) << what;
    if (want.rms == 0)
        EXPECT_EQ(got.rms, 0) << what;
    else
        EXPECT_NEAR(got.rms, want.rms, 1e-12 * want.rms) << what;
}

} // namespace

TEST(WavePeakIndex, LevelsPairBlocksUntilOneEntryIsLeft) {
    const struct {
        size_t count;
        std::vector<size_t> lengths;
    } cases[] = {
        {0, {0}}, {1, {1}}, {255, {1}}, {256, {1}}, {257, {2, 1}}, {256 * 5, {5, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        const auto samples = noise(c.count, 7);
        const WavePeakIndex index(samples);
        std::vector<size_t> lengths;
        for (size_t level = 0; level < index.lows.size(); ++level) {
            lengths.push_back(index.lows[level].size());
            EXPECT_EQ(index.highs[level].size(), index.lows[level].size());
            EXPECT_EQ(index.sums[level].size(), index.lows[level].size());
        }
        EXPECT_EQ(lengths, c.lengths) << c.count << " samples";
        EXPECT_EQ(index.count(), int64_t(c.count));
    }
    // An odd last entry stands alone: its own extremes, plus nothing for the sum.
    const auto samples = noise(256 * 5, 3);
    const WavePeakIndex index(samples);
    EXPECT_EQ(index.lows[1][2], index.lows[0][4]);
    EXPECT_EQ(index.sums[1][2], index.sums[0][4]);
    EXPECT_EQ(WavePeakIndex().lows.size(), 1u);
}

TEST(WavePeakIndex, RangesMatchABruteForceScan) {
    const auto samples = noise(1000, 11);
    const WavePeakIndex index(samples);
    const struct {
        const char* name;
        int64_t start, end;
    } ranges[] = {
        {"inside one block", 10, 200},
        {"block-aligned", 256, 768},
        {"straddling", 100, 900},
        {"start below 0", -50, 300},
        {"end past the count", 700, 5000},
        {"whole channel", 0, 1000},
        {"one sample", 511, 512},
        {"empty", 5, 5},
        {"inverted", 9, 3},
        {"beyond the end", 1200, 1300},
        {"last short block", 768, 1000},
    };
    for (const auto& r : ranges) {
        const WavePeakStatistics want = bruteForce(samples, r.start, r.end);
        expectSame(index.statistics(samples, r.start, r.end), want, r.name);
        EXPECT_EQ(index.extremes(samples, r.start, r.end), std::make_pair(want.minimum, want.maximum))
            << r.name;
    }

    for (size_t count : {0u, 255u, 256u, 257u}) {
        const auto channel = noise(count, unsigned(count));
        const WavePeakIndex small(channel);
        expectSame(small.statistics(channel, 0, int64_t(count)), bruteForce(channel, 0, int64_t(count)),
                   std::to_string(count) + " samples");
        expectSame(small.statistics(channel, 1, int64_t(count) + 9), bruteForce(channel, 1, int64_t(count)),
                   std::to_string(count) + " samples from 1");
    }
    // An empty range reads nothing, not even the extremes' starting values.
    const WavePeakStatistics none = index.statistics(samples, 400, 400);
    EXPECT_EQ(none.minimum, 0);
    EXPECT_EQ(none.maximum, 0);
}

TEST(WavePeakIndex, RandomRangesOfALongChannel) {
    const auto samples = noise(600'000, 5);
    const WavePeakIndex index(samples);
    std::mt19937_64 random(99);
    std::uniform_int_distribution<int64_t> position(-1000, 601'000);
    for (int k = 0; k < 300; ++k) {
        int64_t a = position(random), b = position(random);
        if (k % 3 == 0) b = a + (b & 1023); // short ranges too
        expectSame(index.statistics(samples, a, b), bruteForce(samples, a, b),
                   std::to_string(a) + " ..< " + std::to_string(b));
    }
}

namespace {

// The first number after `label` in a tool's output.
double field(const std::string& output, const std::string& label) {
    const std::regex pattern(label + R"([^0-9\n-]*(-?[0-9.]+(?:e[-+]?[0-9]+)?))");
    std::smatch match;
    if (!std::regex_search(output, match, pattern)) {
        ADD_FAILURE() << "no " << label << " in:\n" << output;
        return NAN;
    }
    return std::stod(match[1]);
}

} // namespace

TEST(WavePeakIndex, RangesAgreeWithSoxAndFfmpeg) {
    tq::testsupport::ScratchFolder scratch("tq-peaks.");
    const double rate = 48000;
    std::vector<float> samples(96'000);
    std::mt19937 random(17);
    std::normal_distribution<float> hiss(0, 0.05f);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.6 * std::sin(2 * M_PI * 440 * double(i) / rate)) + hiss(random);
    const std::string file = scratch.file("noisy-sine-440hz-48000hz-2s.wav");
    tq::AudioClip::fromSamples({samples}, rate).writeWav(file, true);
    const WavePeakIndex index(samples);

    const std::pair<int64_t, int64_t> ranges[] = {{0, 96'000}, {1000, 5000}, {12'345, 67'890}, {300, 500}};
    for (const auto& [start, end] : ranges) {
        const WavePeakStatistics got = index.statistics(samples, start, end);
        const double rmsDB = 20 * std::log10(got.rms);
        const std::string what = std::to_string(start) + " ..< " + std::to_string(end);

        const auto sox = tq::testsupport::runProcess({"sox", file, "-n", "trim", std::to_string(start) + "s",
                                                      "=" + std::to_string(end) + "s", "stats"},
                                                     tq::testsupport::ErrorStream::merged);
        ASSERT_EQ(sox.exitCode, 0) << sox.output;
        EXPECT_NEAR(field(sox.output, "Min level"), got.minimum, 0.5e-6 + 1e-7) << what;
        EXPECT_NEAR(field(sox.output, "Max level"), got.maximum, 0.5e-6 + 1e-7) << what;
        EXPECT_NEAR(field(sox.output, "RMS lev dB"), rmsDB, 0.005 + 1e-6) << what;

        const auto ffmpeg = tq::testsupport::runProcess(
            {"ffmpeg", "-nostdin", "-hide_banner", "-i", file, "-af",
             "atrim=start_sample=" + std::to_string(start) + ":end_sample=" + std::to_string(end) + ",astats",
             "-f", "null", "-"},
            tq::testsupport::ErrorStream::merged);
        ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
        EXPECT_NEAR(field(ffmpeg.output, "Min level:"), got.minimum, 0.5e-6 + 1e-7) << what;
        EXPECT_NEAR(field(ffmpeg.output, "Max level:"), got.maximum, 0.5e-6 + 1e-7) << what;
        EXPECT_NEAR(field(ffmpeg.output, "RMS level dB:"), rmsDB, 0.5e-6 + 1e-6) << what;
    }
}
