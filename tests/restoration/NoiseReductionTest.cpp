// Learning a noise print and spectral noise reduction through Studio: refusals, the print as one
// settings step, the cleaned selection blended in exactly, and the reduction measured by sox.
#include "main/audio/dsp/NoisePrint.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

using namespace tq;
using namespace tq::restorationtest;
using tq::testsupport::runProcess;
using tq::testsupport::ScratchFolder;

namespace {

const QString kLearnFirst = QStringLiteral("Select at least 100 ms containing only background noise first.");
const QString kRateFirst = QStringLiteral("Learn a noise print at this sample rate first.");

// White noise of amplitude `noise`, with a 1 kHz tone of `tone` from `toneFrom` seconds on.
AudioClip noisyTone(size_t channels, double rate, double seconds, float noise, double tone, double toneFrom) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> white(-noise, noise);
    const size_t frames = size_t(rate * seconds);
    std::vector<Samples> out(channels, Samples(frames));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            out[c][i] = white(random) + float(t >= toneFrom ? tone * std::sin(2 * M_PI * 1000 * t) : 0.0);
        }
    return AudioClip::fromSamples(std::move(out), rate);
}

class NoiseReduction : public ::testing::Test, public StudioFixture {
  protected:
    void learn(double from, double to) {
        studio.setSelection(TimeRange{from, to});
        studio.learnNoise();
        ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }));
    }
    void reduce() {
        studio.reduceNoise();
        ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }));
    }
};

// The RMS level in dB that `sox FILE -n stats` reports.
double soxRMS(const std::string& file, const std::vector<std::string>& effects = {}) {
    std::vector<std::string> command{"sox", file, "-n"};
    command.insert(command.end(), effects.begin(), effects.end());
    command.push_back("stats");
    const auto result = runProcess(command);
    std::smatch found;
    const std::regex line("RMS lev dB\\s+(-?[0-9.]+)");
    if (!std::regex_search(result.error, found, line)) return NAN;
    return std::stod(found[1]);
}

} // namespace

TEST_F(NoiseReduction, LearningNeedsATenthOfASecondAndAnIdleStudio) {
    open(studio, noisyTone(2, 48000, 2, 0.05f, 0, 10));
    // Differences of these times are exactly 0.1 s and just below 0.099 s in doubles.
    studio.setSelection(TimeRange{1.0, 1.099});
    studio.learnNoise();
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), kLearnFirst);
    EXPECT_FALSE(studio.noiseProfile());

    learn(1.0, 1.1);
    ASSERT_TRUE(studio.noiseProfile());
    EXPECT_EQ(studio.noiseProfile()->rate, 48000);
    EXPECT_EQ(studio.status(),
              "Noise print learned. Select the passage to clean, or clear selection for the full file.");

    studio.setBusy(true);
    studio.setSelection(TimeRange{0, 1});
    studio.learnNoise();
    EXPECT_EQ(studio.status(), kLearnFirst);
    studio.setBusy(false);
}

TEST_F(NoiseReduction, APrintOfAnotherRateOrNoneIsRefused) {
    open(studio, noisyTone(1, 48000, 1, 0.05f, 0, 10));
    studio.reduceNoise();
    EXPECT_EQ(studio.status(), kRateFirst);
    studio.setNoiseProfile(noisePrint(noisyTone(1, 44100, 1, 0.05f, 0, 10)));
    const AudioClip before = studio.active().clip;
    studio.reduceNoise();
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), kRateFirst);
    EXPECT_TRUE(sameValue(studio.active().clip, before));
}

TEST_F(NoiseReduction, TheWholeFileLosesItsNoiseAndKeepsItsTone) {
    const AudioClip take = noisyTone(2, 48000, 8, 0.02f, 0.25, 4);
    open(studio, take);
    learn(0.5, 2.5);
    studio.setSelection(std::nullopt);
    // Plain subtraction of the mean noise power (strength 1) leaves about a third of white noise's
    // power; counting four times the print as noise brings it down to the 12 dB floor.
    studio.setNoiseReduction(12);
    studio.setNoiseStrength(4);
    reduce();
    EXPECT_EQ(studio.status(), "Spectral noise reduction applied. Compare A/B or undo to go back.");
    EXPECT_EQ(studio.active().history.back().label, "Spectral noise reduction");

    ScratchFolder folder("tq-noise.");
    const std::string before = folder.file("before.wav"), after = folder.file("after.wav");
    take.writeWav(before, true);
    studio.active().clip.writeWav(after, true);
    const auto half = [](bool second) {
        return second ? std::vector<std::string>{"trim", "4.5", "3"}
                      : std::vector<std::string>{"trim", "0.5", "3"};
    };
    const double noiseDrop = soxRMS(before, half(false)) - soxRMS(after, half(false));
    const double tone = 20 * std::log10(0.25 / std::sqrt(2.0));
    EXPECT_GE(noiseDrop, 10);
    EXPECT_NEAR(soxRMS(after, half(true)), tone, 0.5);

    // The standard tool beside it, for the record.
    const std::string profile = folder.file("noise.prof");
    runProcess({"sox", before, "-n", "trim", "0.5", "2", "noiseprof", profile});
    const std::string sox = folder.file("sox.wav");
    runProcess({"sox", before, sox, "noisered", profile, "0.21"});
    std::cout << "noise-only half falls " << noiseDrop
              << " dB (sox noisered: " << soxRMS(before, half(false)) - soxRMS(sox, half(false))
              << " dB); tone half " << soxRMS(after, half(true))
              << " dB (sox noisered: " << soxRMS(sox, half(true)) << " dB, the tone alone " << tone
              << " dB)\n";
}

TEST_F(NoiseReduction, ASelectionIsBlendedInOverItsEdgesAndNothingElseChanges) {
    const AudioClip take = noisyTone(2, 48000, 2, 0.05f, 0.2, 1);
    for (const auto& [from, to] : {std::pair<int64_t, int64_t>{30000, 40000}, {30000, 30200}}) {
        SCOPED_TRACE(to - from);
        studio.setSessions({});
        open(studio, take);
        learn(0.1, 0.5);
        const std::optional<TimeRange> region = TimeRange{from / 48000.0, to / 48000.0};
        studio.setSelection(region);
        reduce();
        const FrameRange bounds = take.bounds(region);
        ASSERT_EQ(bounds.start, from);
        ASSERT_EQ(bounds.end, to);
        const int64_t n = to - from;
        const AudioClip cleaned = denoised(take.trim(*region), *studio.noiseProfile(), 12, 1);
        const AudioClip& result = studio.active().clip;
        for (size_t c = 0; c < 2; ++c) {
            const Samples &out = result.channel(c), &in = take.channel(c), &clean = cleaned.channel(c);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + from, in.begin()));
            EXPECT_TRUE(std::equal(out.begin() + to, out.end(), in.begin() + to));
            EXPECT_EQ(out[size_t(from)], in[size_t(from)]);     // weight 0 at the first frame
            EXPECT_EQ(out[size_t(to - 1)], in[size_t(to - 1)]); // and at the last
            for (int64_t i = 0; i < n; ++i) {
                const double w = std::min({double(i) / 128, double(n - 1 - i) / 128, 1.0});
                ASSERT_EQ(out[size_t(from + i)],
                          float(w * double(clean[size_t(i)]) + (1 - w) * double(in[size_t(from + i)])))
                    << "frame " << i;
            }
        }
    }
}

TEST_F(NoiseReduction, ASelectedChannelIsTheOnlyOneCleaned) {
    const AudioClip take = noisyTone(2, 48000, 2, 0.05f, 0.2, 1);
    open(studio, take);
    studio.setSelectedChannel(1);
    learn(0.1, 0.6);
    studio.setSelection(std::nullopt);
    reduce();
    const AudioClip mono({take.channels[1]}, take.rate);
    EXPECT_EQ(studio.active().clip.channels[0], take.channels[0]);
    EXPECT_EQ(studio.active().clip.channel(1), denoised(mono, *studio.noiseProfile(), 12, 1).channel(0));
}

TEST_F(NoiseReduction, UndoInTheSettingsHistoryBringsThePreviousPrintBack) {
    open(studio, noisyTone(1, 48000, 2, 0.05f, 0.2, 1));
    learn(0.1, 0.5);
    const NoisePrint first = *studio.noiseProfile();
    learn(1.2, 1.8);
    ASSERT_NE(*studio.noiseProfile(), first);
    studio.undo();
    EXPECT_EQ(studio.noiseProfile(), std::optional<NoisePrint>(first));
    studio.undo();
    EXPECT_FALSE(studio.noiseProfile());
    studio.redo();
    EXPECT_EQ(studio.noiseProfile(), std::optional<NoisePrint>(first));
}
