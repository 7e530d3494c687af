#include "main/loudness/TruePeakMeter.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "tests/loudness/LoudnessTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;

namespace {

AudioClip mono(std::vector<float> samples, double rate) {
    return AudioClip::fromSamples({std::move(samples)}, rate);
}

// A quarter-rate tone 45 degrees off its peaks: samples near 0.636, waveform at 0.9.
AudioClip quarterRateTone(double rate, size_t frames = 4800) {
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(std::sin(double(i) * std::numbers::pi * 0.5 + std::numbers::pi / 4) * 0.9);
    return mono(samples, rate);
}

} // namespace

TEST(TruePeakMeterTables, InterpolationFilterIsSymmetricWithNearUnitGainPerPhase) {
    const auto& rows = TruePeakMeter::rows();
    EXPECT_EQ(rows[0][0], 0.001708984375);
    EXPECT_EQ(rows[1][0], 0.010986328125);
    EXPECT_EQ(rows[2][0], -0.0196533203125);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(rows[k][3], rows[11 - k][0]) << "phase 3 is phase 0 reversed, tap " << k;
        EXPECT_EQ(rows[k][2], rows[11 - k][1]) << "phase 2 is phase 1 reversed, tap " << k;
    }
    double total = 0;
    for (size_t q = 0; q < 4; ++q) {
        double sum = 0;
        for (size_t k = 0; k < 12; ++k)
            sum += rows[k][q];
        EXPECT_NEAR(sum, 1.0, 0.03) << "DC gain of phase " << q;
        total += sum;
    }
    // Four phases each near unit gain: the oversampled DC level stays the input's.
    EXPECT_NEAR(total / 4, 1.0, 0.02);
}

TEST(TruePeakMeterTables, LowRateFiltersHaveUnitDCGainAndFilterFourIsAPureDelay) {
    const auto& filters = TruePeakMeter::lowRateFilters();
    for (size_t i = 0; i < 8; ++i) {
        double sum = 0;
        for (double tap : filters[i])
            sum += tap;
        EXPECT_NEAR(sum, 1.0, 1e-12) << "filter " << i;
    }
    for (size_t j = 0; j < 64; ++j)
        EXPECT_NEAR(filters[4][j], j == 31 ? 1.0 : 0.0, 1e-12) << "tap " << j;
}

TEST(TruePeakMeter, MeasuresOnlyRatesFrom32To384Kilohertz) {
    const struct {
        double rate;
        bool measured;
    } cases[] = {{31999, false},
                 {32000, true},
                 {47999, true},
                 {48000, true},
                 {384000, true},
                 {384001, false},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(TruePeakMeter::measure(mono({0.5f, -0.25f}, c.rate)).has_value(), c.measured) << c.rate;
}

TEST(TruePeakMeter, RevealsIntersampleOversAtBothFilterBanks) {
    // 47999 Hz runs the 8-phase bank, 48000 Hz the 4-phase filter; both must find the 0.9 crest.
    for (double rate : {32000.0, 47999.0, 48000.0, 96000.0}) {
        const AudioClip tone = quarterRateTone(rate);
        const double truePeak = *TruePeakMeter::measure(tone);
        const double samplePeak = AudioReport::measure(tone).peak;
        EXPECT_GT(truePeak - samplePeak, 2.0) << rate;
        EXPECT_NEAR(truePeak, 20 * std::log10(0.9), 0.25) << rate;
    }
}

TEST(TruePeakMeter, SilenceAndEmptyClipsReadTheFloor) {
    EXPECT_EQ(TruePeakMeter::measure(mono({0, 0}, 48000)), -300.0);
    EXPECT_EQ(TruePeakMeter::measure(mono({}, 44100)), -300.0);
    EXPECT_EQ(TruePeakMeter::measure(AudioClip({}, 48000)), -300.0);
}

TEST(TruePeakMeter, NonFiniteSampleAnywhereGivesNothing) {
    AudioClip clip = quarterRateTone(48000);
    std::vector<float> last(4800, 0.1f);
    last.back() = std::numeric_limits<float>::quiet_NaN();
    clip.channels.push_back(std::make_shared<const Samples>(last));
    EXPECT_FALSE(TruePeakMeter::measure(clip));
    last.back() = std::numeric_limits<float>::infinity();
    clip.channels.back() = std::make_shared<const Samples>(last);
    EXPECT_FALSE(TruePeakMeter::measure(clip));
}

TEST(TruePeakMeter, CancellationGivesNoPartialResult) {
    for (size_t frames : {size_t(2), size_t(100000)}) {
        int asked = 0;
        EXPECT_FALSE(TruePeakMeter::measure(quarterRateTone(48000, frames), [&asked] {
            return ++asked >= 2;
        })) << frames;
    }
    // A test that turns true only at the very end still discards the reading.
    int asked = 0;
    const AudioClip short_ = quarterRateTone(48000, 100);
    EXPECT_FALSE(TruePeakMeter::measure(short_, [&asked] { return ++asked >= 3; }));
}

TEST(TruePeakMeter, StereoReadsTheLouderChannelAndNeverBelowSamplePeak) {
    const AudioClip stereo = tqtest::sines(44100, 0.5, {0.3, 0.7}, 11025, 0.7);
    const AudioClip left({stereo.channels[0]}, 44100), right({stereo.channels[1]}, 44100);
    EXPECT_EQ(*TruePeakMeter::measure(stereo),
              std::max(*TruePeakMeter::measure(left), *TruePeakMeter::measure(right)));
    for (const AudioClip& clip : {stereo, tqtest::programme(48000, 0.3), tqtest::programme(44100, 0.3)})
        EXPECT_GE(*TruePeakMeter::measure(clip), AudioReport::measure(clip).peak);
}

TEST(TruePeakMeter, AgreesWithFfmpegEbur128OnGeneratedProgrammes) {
    tqtest::Scratch scratch;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const AudioClip clip = tqtest::programme(rate, 3.0);
        const std::string name = "programme-stereo-" + std::to_string(int(rate)) + "hz-3s.wav";
        const tqtest::Ebur128Reading reference = tqtest::ffmpegReading(clip, scratch, name);
        ASSERT_TRUE(reference.integrated && reference.truePeak) << name;
        const AudioReport report = AudioReport::measure(clip);
        ASSERT_TRUE(report.integrated);
        // ffmpeg prints one decimal, so its reading itself is within 0.05 of its value.
        EXPECT_NEAR(*report.integrated, *reference.integrated, 0.1) << name;
        EXPECT_NEAR(*TruePeakMeter::measure(clip), *reference.truePeak, 0.2) << name;
    }
}

namespace {

// The meter written as plainly as possible: one ring of history, every phase at every step.
std::optional<double> plainTruePeak(const AudioClip& clip) {
    const bool low = clip.rate < 48000;
    const int taps = low ? 64 : 12, phases = low ? 8 : 4;
    double peak = 0;
    for (const Channel& channel : clip.channels) {
        std::vector<double> history(size_t(taps), 0.0);
        int p = 0;
        const int64_t n = int64_t(channel->size());
        for (int64_t t = 0; t < n + taps - 1; ++t) {
            const double v = t < n ? double((*channel)[size_t(t)]) : 0.0;
            history[size_t(p)] = v;
            peak = std::max(peak, std::fabs(v));
            for (int q = 0; q < phases; ++q) {
                double y = 0;
                for (int l = 0; l < taps; ++l) {
                    const double h = low ? TruePeakMeter::lowRateFilters()[size_t(q)][size_t(l)]
                                         : TruePeakMeter::rows()[size_t(l)][size_t(q)];
                    y += history[size_t((p - l + taps) % taps)] * h;
                }
                peak = std::max(peak, std::fabs(y));
            }
            p = (p + 1) % taps;
        }
    }
    return 20 * std::log10(std::max(peak, 1e-15));
}

} // namespace

TEST(TruePeakMeter, GivesExactlyThePlainAlgorithmsReading) {
    // Rising, falling and steady material, so that runs whose peak is already beaten and runs
    // that set a new peak both occur; several runs of 4096 steps each.
    std::vector<float> rising(30000);
    for (size_t i = 0; i < rising.size(); ++i)
        rising[i] = float(double(i) / 30000 * std::sin(double(i) * 2.3));
    std::vector<float> falling(rising.rbegin(), rising.rend());
    for (double rate : {44100.0, 48000.0})
        for (const AudioClip& clip : {AudioClip::fromSamples({rising, falling}, rate),
                                      tqtest::programme(rate, 0.4), quarterRateTone(rate, 9000)})
            EXPECT_EQ(TruePeakMeter::measure(clip), plainTruePeak(clip)) << rate;
}
