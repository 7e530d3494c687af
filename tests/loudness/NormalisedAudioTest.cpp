#include "main/loudness/NormalisedAudio.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/TruePeakMeter.hpp"
#include "tests/loudness/LoudnessTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;

namespace {

const std::string kRange =
    "Choose a target from \u221260 to 0 and a sample-peak ceiling from \u221212 to 0 dBFS.";
const std::string kMultichannel = "Multichannel LUFS needs a speaker layout. Select a mono/stereo channel "
                                  "view, or use peak/RMS normalisation.";
const std::string kSilence = "Cannot normalise silence. LUFS needs at least 400 ms of measurable audio.";
const std::string kTruePeakRange = "True-peak protection supports 32\u2013384 kHz finite audio.";

std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const PluginError& error) {
        return error.what();
    }
    return "(no error)";
}

double peakOf(const Samples& samples) {
    float top = 0;
    for (float x : samples)
        top = std::max(top, std::fabs(x));
    return 20 * std::log10(double(top));
}

} // namespace

TEST(Normalisation, RefusesSettingsInTheOrderOfItsChecks) {
    const AudioClip stereo = tqtest::sines(48000, 1, {0.1, 0.1});
    const AudioClip three = tqtest::sines(48000, 1, {0.1, 0.1, 0.1});
    const AudioClip silence = AudioClip::fromSamples({Samples(48000, 0.0f), Samples(48000, 0.0f)}, 48000);
    const AudioClip short300ms = tqtest::sines(48000, 0.3, {0.1, 0.1});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const AudioClip* clip;
        std::string mode;
        double target, ceiling;
        std::string message;
    } cases[] = {
        {&stereo, "LUFS", -61, -1, kRange},    {&stereo, "LUFS", 0.5, -1, kRange},
        {&stereo, "LUFS", -14, -13, kRange},   {&stereo, "LUFS", -14, 0.1, kRange},
        {&stereo, "LUFS", nan, -1, kRange},    {&stereo, "lufs", -14, -1, kRange},
        {&three, "LUFS", -61, -1, kRange},     {&three, "LUFS", -14, -1, kMultichannel},
        {&silence, "LUFS", -14, -1, kSilence}, {&silence, "Peak", -1, -1, kSilence},
        {&silence, "RMS", -20, -1, kSilence},  {&short300ms, "LUFS", -14, -1, kSilence},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { normalised(*c.clip, c.mode, c.target, c.ceiling, false, false, false); }),
                  c.message)
            << c.mode << " " << c.target << " " << c.ceiling;
    // Peak and RMS take any channel count.
    EXPECT_EQ(normalised(three, "Peak", -3, -1, false, false, false).audio.channelCount(), 3u);
    EXPECT_EQ(normalised(three, "RMS", -20, -1, false, false, false).audio.channelCount(), 3u);
}

TEST(Normalisation, PeakTargetIsNotCappedByTheCeiling) {
    const AudioClip clip = tqtest::programme(48000, 1, 0.3);
    const NormalisedAudio result = normalised(clip, "Peak", -1, -6, false, false, false);
    EXPECT_NEAR(result.report.peak, -1, 1e-4);
}

namespace {

// A quiet programme with one transient at 0.9: reaching -9 LUFS would push that sample past -1 dBFS.
AudioClip peakyProgramme() {
    const AudioClip quiet = tqtest::programme(48000, 2, 0.25);
    Samples left = quiet.channel(0);
    left[48000] = 0.9f;
    return AudioClip({std::make_shared<const Samples>(left), quiet.channels[1]}, 48000);
}

} // namespace

TEST(Normalisation, LoudnessGainStopsAtTheCeilingWithoutLimiting) {
    const AudioClip clip = peakyProgramme();
    const NormalisedAudio result = normalised(clip, "LUFS", -9, -1, false, false, false);
    EXPECT_NEAR(result.report.peak, -1, 1e-4);
    ASSERT_TRUE(result.report.integrated);
    EXPECT_LT(*result.report.integrated, -9.5);
}

TEST(Normalisation, LimitingApproachesTheTargetUnderTheCeiling) {
    const AudioClip clip = peakyProgramme();
    const NormalisedAudio capped = normalised(clip, "LUFS", -9, -1, false, false, false);
    const NormalisedAudio limited = normalised(clip, "LUFS", -9, -1, true, false, false);
    ASSERT_TRUE(limited.report.integrated && capped.report.integrated);
    EXPECT_GT(*limited.report.integrated, *capped.report.integrated + 1);
    EXPECT_NEAR(*limited.report.integrated, -9, 1.0);
    EXPECT_LE(limited.report.peak, -1 + 1e-6);
}

TEST(Normalisation, OneLinkedGainKeepsTheChannelBalanceInEveryMode) {
    const AudioClip clip = tqtest::sines(48000, 1, {0.2, 0.2 * std::pow(10.0, -6.0 / 20)});
    for (const char* mode : {"Peak", "RMS", "LUFS"}) {
        const NormalisedAudio result = normalised(clip, mode, -20, -1, false, false, false);
        EXPECT_NEAR(peakOf(result.audio.channel(0)) - peakOf(result.audio.channel(1)), 6.0, 1e-3) << mode;
        EXPECT_EQ(result.audio.rate, clip.rate);
        EXPECT_EQ(result.audio.frames(), clip.frames());
    }
}

TEST(Normalisation, RemovesDCBeforeMeasuring) {
    AudioClip clip = tqtest::sines(48000, 1, {0.2, 0.2});
    Samples offset = clip.channel(1);
    for (float& x : offset)
        x += 0.1f;
    clip.channels[1] = std::make_shared<const Samples>(offset);
    const NormalisedAudio result = normalised(clip, "RMS", -20, -1, false, true, false);
    EXPECT_NEAR(result.before.dc[1], 0, 1e-6);
    EXPECT_NEAR(result.report.dc[1], 0, 1e-6);
    // Without removal the offset is measured and kept.
    EXPECT_NEAR(normalised(clip, "RMS", -20, -1, false, false, false).before.dc[1], 0.1, 1e-6);
}

TEST(Normalisation, TruePeakProtectionPullsOversUnderTheCeiling) {
    std::vector<float> samples(4800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * std::numbers::pi * 0.5 + std::numbers::pi / 4) * 0.9);
    for (double rate : {32000.0, 48000.0}) {
        const AudioClip tone = AudioClip::fromSamples({samples}, rate);
        const NormalisedAudio result = normalised(tone, "Peak", -1, -1, false, false, true);
        ASSERT_TRUE(result.report.truePeak) << rate;
        EXPECT_LE(*result.report.truePeak, -1.09) << rate;
        EXPECT_EQ(result.audio.frames(), tone.frames());
        EXPECT_FALSE(result.before.truePeak);
    }
    const AudioClip low = AudioClip::fromSamples({samples}, 22050);
    EXPECT_EQ(failure([&] { normalised(low, "Peak", -1, -1, false, false, true); }), kTruePeakRange);
    // Without protection no true peak is reported.
    EXPECT_FALSE(normalised(low, "Peak", -1, -1, false, false, false).report.truePeak);
}

TEST(Normalisation, CancellationAnywhereThrowsAndReturnsNoAudio) {
    const AudioClip clip = tqtest::programme(48000, 1);
    for (int firstTrue : {1, 2, 5, 20, 40}) {
        int asked = 0;
        EXPECT_EQ(failure([&] {
                      normalised(clip, "LUFS", -14, -1, true, true, true,
                                 [&] { return ++asked >= firstTrue; });
                  }),
                  "Cancelled")
            << firstTrue;
    }
}

TEST(Normalisation, EbuStyleToneSequencesNormaliseToMinus23) {
    // 1 kHz stereo tones at -20 and -30 dBFS alternating (the shape of the EBU conformance
    // sequences), normalised to -23 LUFS; ffmpeg's ebur128 reads the result independently.
    tqtest::Scratch scratch;
    for (double rate : {44100.0, 48000.0}) {
        const size_t segment = size_t(rate * 2);
        Samples samples(segment * 3);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double amplitude = std::pow(10.0, (i / segment == 1 ? -30.0 : -20.0) / 20);
            samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * 1000 * double(i) / rate));
        }
        const AudioClip sequence = AudioClip::fromSamples({samples, samples}, rate);
        const NormalisedAudio result = normalised(sequence, "LUFS", -23, -1, false, false, false);
        ASSERT_TRUE(result.report.integrated);
        EXPECT_NEAR(*result.report.integrated, -23.0, 0.1) << rate;
        const auto reading = tqtest::ffmpegReading(
            result.audio, scratch, "tone-sequence-1khz-" + std::to_string(int(rate)) + "hz.wav");
        ASSERT_TRUE(reading.integrated);
        EXPECT_NEAR(*reading.integrated, -23.0, 0.1) << rate;
    }
}

TEST(Normalisation, EveryDeliveryPresetKeepsTheTruePeakUnderItsCeiling) {
    tqtest::Scratch scratch;
    const AudioClip clip = tqtest::programme(48000, 3);
    for (const LoudnessDeliveryPreset& preset : LoudnessDeliveryPreset::all()) {
        const NormalisedAudio result =
            normalised(clip, "LUFS", preset.target, preset.ceiling, false, false, true);
        ASSERT_TRUE(result.report.truePeak) << preset.id;
        EXPECT_LE(*result.report.truePeak, preset.ceiling - 0.099) << preset.id;
        EXPECT_LT(*TruePeakMeter::measure(result.audio), preset.ceiling) << preset.id;
        const auto reading =
            tqtest::ffmpegReading(result.audio, scratch, "programme-48000hz-" + preset.id + ".wav");
        ASSERT_TRUE(reading.truePeak) << preset.id;
        EXPECT_LE(*reading.truePeak, preset.ceiling + 0.05) << preset.id; // one printed decimal
    }
}
