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

namespace {

// FNV-1a over the bits of everything a normalisation gives back: every output sample and every
// number of both reports. One value per case pins a result bit for bit.
struct Fingerprint {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            value ^= static_cast<const unsigned char*>(data)[i];
            value *= 1099511628211ull;
        }
    }
    void number(double x) { bytes(&x, sizeof x); }
    void optional(const std::optional<double>& x) { x ? number(*x) : number(-1e300); }
    void report(const AudioReport& r) {
        number(r.peak);
        number(r.rms);
        for (double dc : r.dc)
            number(dc);
        number(double(r.clipped));
        optional(r.integrated);
        for (double m : r.momentary)
            number(m);
        optional(r.correlation);
        optional(r.truePeak);
        if (r.momentaryPlot)
            for (const auto& [t, v] : *r.momentaryPlot) {
                number(t);
                number(v);
            }
    }
};

uint64_t fingerprint(const NormalisedAudio& result) {
    Fingerprint f;
    for (const Channel& channel : result.audio.channels)
        f.bytes(channel->data(), channel->size() * sizeof(float));
    f.number(result.audio.rate);
    f.report(result.report);
    f.report(result.before);
    return f.value;
}

// The programme at 48 kHz with a DC offset on its right channel, and at 44.1 kHz (the 8-phase
// true-peak bank).
const AudioClip& offsetProgramme() {
    static const AudioClip clip = [] {
        const AudioClip base = tqtest::programme(48000, 3, 0.6);
        Samples right = *base.channels[1];
        for (float& x : right)
            x += 0.05f;
        return AudioClip({base.channels[0], std::make_shared<const Samples>(std::move(right))}, 48000);
    }();
    return clip;
}

} // namespace

// Every mode, with and without limiting, DC removal and true-peak protection, gives exactly the
// numbers the first version of the normalisation gave: its results were pinned bit for bit.
TEST(Normalisation, ResultsAreBitIdenticalToTheirPinnedValues) {
    const AudioClip programme441 = tqtest::programme(44100, 3, 0.9);
    struct Case {
        const AudioClip* clip;
        const char* mode;
        double target, ceiling;
        bool limit, removeDC, protect;
        uint64_t expected;
    };
    const std::vector<Case> cases = {
        {&offsetProgramme(), "LUFS", -16, -1, false, false, false, 0xc2dda747284a1c28ull},
        {&offsetProgramme(), "LUFS", -16, -1, false, true, false, 0x5c413f210fc3a087ull},
        {&offsetProgramme(), "LUFS", -14, -1, false, false, true, 0xbe7a0370f62fe99ull},
        {&offsetProgramme(), "LUFS", -14, -2, false, true, true, 0xb6753b072c98fe24ull},
        {&offsetProgramme(), "LUFS", -9, -1, true, false, false, 0x3bc4b1ac1396594eull},
        {&offsetProgramme(), "LUFS", -9, -1, true, true, true, 0xd7c082a1be48937bull},
        {&offsetProgramme(), "RMS", -12, -3, false, false, false, 0x74b5356ae8623c4dull},
        {&offsetProgramme(), "RMS", -8, -1, true, true, true, 0x350c743cdc8670b4ull},
        {&offsetProgramme(), "Peak", -1, -6, false, false, false, 0xfa90e0ca85809455ull},
        {&offsetProgramme(), "Peak", -0.5, -1, true, true, true, 0xccaaead7eabab10cull},
        {&offsetProgramme(), "Peak", -20, -12, false, true, false, 0x1c02db079cac6ea7ull},
        {&programme441, "LUFS", -23, -1, false, false, true, 0x87e474fbcddebea1ull},
        {&programme441, "LUFS", -10, -1, false, true, true, 0xe38cca383fd474a4ull},
        {&programme441, "Peak", 0, 0, false, false, true, 0x42e96921d6f71cdull},
        {&programme441, "RMS", -20, -2, true, false, true, 0x3ae13993e3a8a381ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.target) + " " + std::to_string(c.ceiling) +
                     (c.limit ? " limit" : "") + (c.removeDC ? " dc" : "") + (c.protect ? " protect" : "") +
                     " at " + std::to_string(int(c.clip->rate)));
        const NormalisedAudio result =
            normalised(*c.clip, c.mode, c.target, c.ceiling, c.limit, c.removeDC, c.protect);
        EXPECT_EQ(fingerprint(result), c.expected) << "0x" << std::hex << fingerprint(result);
    }
}

namespace {

void expectSameReport(const AudioReport& a, const AudioReport& b) {
    EXPECT_EQ(a.peak, b.peak);
    EXPECT_EQ(a.rms, b.rms);
    EXPECT_EQ(a.dc, b.dc);
    EXPECT_EQ(a.clipped, b.clipped);
    EXPECT_EQ(a.integrated, b.integrated);
    EXPECT_EQ(a.momentary, b.momentary);
    EXPECT_EQ(a.correlation, b.correlation);
}

} // namespace

// Long audio is measured on several threads at once (channels of the true peak, the report beside
// the true peak): the numbers are those of measuring it alone, one channel after the other.
TEST(Normalisation, LongAudioMeasuredSideBySideGivesTheNumbersOfOneThread) {
    const AudioClip clip = tqtest::programme(48000, 25, 0.9); // more than 2^20 frames
    const auto mono = [&](size_t c) { return AudioClip({clip.channels[c]}, clip.rate); };
    EXPECT_EQ(*TruePeakMeter::measure(clip),
              std::max(*TruePeakMeter::measure(mono(0)), *TruePeakMeter::measure(mono(1))));
    struct Case {
        const char* mode;
        double target, ceiling;
        bool limit, removeDC;
    };
    for (const Case& c : {Case{"LUFS", -14, -1, false, false}, Case{"LUFS", -23, -1, false, false},
                          Case{"RMS", -12, -2, true, true}}) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.target));
        const NormalisedAudio result =
            normalised(clip, c.mode, c.target, c.ceiling, c.limit, c.removeDC, true);
        expectSameReport(result.report, AudioReport::measure(result.audio));
        EXPECT_EQ(result.report.truePeak, TruePeakMeter::measure(result.audio));
        if (!c.removeDC) expectSameReport(result.before, AudioReport::measure(clip));
    }

    // Cancelled at any poll, early or late, side by side or not: no audio.
    int total = 0;
    normalised(clip, "LUFS", -14, -1, false, true, true, [&] { return ++total < 0; });
    for (int firstTrue : {1, total / 3, 2 * total / 3, total}) {
        int asked = 0;
        EXPECT_EQ(failure([&] {
                      normalised(clip, "LUFS", -14, -1, false, true, true,
                                 [&] { return ++asked >= firstTrue; });
                  }),
                  "Cancelled")
            << firstTrue << " of " << total;
    }
}

// The loudest audio a file can hold is never taken for silence: a full-scale square wave (the
// loudest integer file) normalises in every mode; one at the largest float value (a float file's
// loudest), whose loudness the measurement cannot reach, is refused as too loud in every mode
// rather than called silent or left hundreds of dB above its target.
TEST(Normalisation, LoudestAudioIsNotTakenForSilence) {
    for (const float top : {1.0f, std::numeric_limits<float>::max()}) {
        Samples square(48000);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 24) % 2 ? top : -top;
        const AudioClip clip = AudioClip::fromSamples({square, square}, 48000);
        for (const char* mode : {"LUFS", "RMS", "Peak"}) {
            SCOPED_TRACE(std::string(mode) + " at " + std::to_string(top));
            if (top == 1.0f) {
                const NormalisedAudio result = normalised(clip, mode, -14, -1, false, false, false);
                EXPECT_LE(peakOf(result.audio.channel(0)), -1 + 1e-4);
            } else {
                EXPECT_EQ(failure([&] { normalised(clip, mode, -14, -1, false, false, false); }),
                          kTooLoudMessage);
            }
        }
    }
}
