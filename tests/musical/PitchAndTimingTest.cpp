// Pitch detection, note names and tuning; transients and timing quantise, against generated
// tones and clicks and against aubio's command-line tools.
#include "main/audio/clip/PluginError.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/musical/Transients.hpp"
#include "tests/musical/MusicAudioSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace tq;
using namespace tq::test;

namespace {

const char* kOverlap = "Timing anchors would overlap or cross a selection boundary. Use a finer grid, less "
                       "strength, or adjust the Hit markers.";

} // namespace

TEST(PitchDetection, SinesAcrossRatesMatchTruthAndAubio) {
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (double hz : {50.0, 82.41, 110.0, 261.63, 440.0, 622.25, 1000.0}) {
            const AudioClip clip = tone(hz, rate, 1.0);
            const std::optional<double> found = detectedPitch(clip);
            ASSERT_TRUE(found) << hz << " Hz at " << rate;
            EXPECT_LT(std::fabs(*found - hz) / hz, 0.001) << hz << " Hz at " << rate << ": " << *found;
            const double aubio = aubioPitch(clip, rate > 48000 ? 4096 : 2048);
            EXPECT_LT(std::fabs(centsBetween(*found, aubio)), 10)
                << hz << " Hz at " << rate << ": aubio " << aubio;
        }
}

TEST(PitchDetection, NothingWithoutAStableNote) {
    EXPECT_FALSE(detectedPitch(tone(440, 48000, 0.07)));
    EXPECT_FALSE(detectedPitch(AudioClip::fromSamples({Samples(48000, 0.0f)}, 48000)));
    EXPECT_FALSE(detectedPitch(AudioClip({}, 48000)));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    Samples white(48000);
    for (float& sample : white)
        sample = noise(random);
    EXPECT_FALSE(detectedPitch(AudioClip::fromSamples({white}, 48000)));
    // Exactly one window (0.25 s) still detects.
    EXPECT_TRUE(detectedPitch(tone(440, 48000, 0.25)));
}

TEST(PitchDetection, LoudestChannelIsAnalysed) {
    // A quiet 220 Hz left and a loud 330 Hz right: the right one is found.
    const AudioClip clip =
        AudioClip::fromSamples({sine(220, 48000, 48000, 0.05), sine(330, 48000, 48000, 0.5)}, 48000);
    const std::optional<double> found = detectedPitch(clip);
    ASSERT_TRUE(found);
    EXPECT_NEAR(*found, 330, 0.5);
    // A loud note only on the right, silence on the left.
    const AudioClip right =
        AudioClip::fromSamples({Samples(48000, 0.0f), sine(440, 48000, 48000, 0.3)}, 48000);
    ASSERT_TRUE(detectedPitch(right));
    EXPECT_NEAR(*detectedPitch(right), 440, 0.5);
}

TEST(NoteNames, TableAndTuning) {
    const struct {
        int note;
        const char* name;
    } names[] = {{60, "C4"},  {69, "A4"},  {73, "C♯5"},  {0, "C-1"},   {127, "G9"}, {61, "C♯4"},
                 {70, "A♯4"}, {-1, "B-1"}, {-12, "C-2"}, {-13, "B-2"}, {11, "B-1"}, {66, "F♯4"}};
    for (const auto& entry : names)
        EXPECT_EQ(noteName(entry.note), QString::fromUtf8(entry.name)) << entry.note;

    const Tuning tuning{440};
    EXPECT_EQ(tuning.label(440), QString::fromUtf8("440.00 Hz · A4 · +0.0 cents"));
    EXPECT_EQ(tuning.label(261.63), QString::fromUtf8("261.63 Hz · C4 · +0.0 cents"));
    EXPECT_EQ(tuning.label(452), QString::fromUtf8("452.00 Hz · A4 · +46.6 cents"));
    EXPECT_EQ(tuning.label(430), QString::fromUtf8("430.00 Hz · A4 · -39.8 cents"));
    EXPECT_EQ(tuning.nearestNote(440), 69);
    EXPECT_NEAR(tuning.centsTo(440, 71), 200, 1e-9);
    EXPECT_NEAR(tuning.frequency(81), 880, 1e-9);
    EXPECT_NEAR(Tuning{432}.centsTo(440, 69), 1200 * std::log2(432.0 / 440.0), 1e-9);
}

TEST(Transients, ClickFixtureSpacingAndSteadyTone) {
    const std::vector<std::int64_t> three = transients(bursts({6000, 19000, 31000}, 48000, 48000), 0.2);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_LE(std::llabs(three[1] - 19000), 239);
    // 50 ms apart is within the 60 ms spacing; 70 ms apart is not.
    EXPECT_EQ(transients(bursts({4800, 4800 + 2400}, 48000, 48000), 0.2).size(), 1u);
    EXPECT_EQ(transients(bursts({4800, 4800 + 3360}, 48000, 48000), 0.2).size(), 2u);
    // A steady tone is one hit at its start.
    const std::vector<std::int64_t> steady = transients(tone(440, 48000, 1.0), 0.2);
    ASSERT_EQ(steady.size(), 1u);
    EXPECT_LT(steady[0], 240);
    // Silence, and a peak too low for the floor at sensitivity 0.02.
    EXPECT_TRUE(transients(AudioClip::fromSamples({Samples(48000, 0.0f)}, 48000), 0.2).empty());
    Samples faint(48000, 0.0f);
    faint[1000] = 0.0004f;
    EXPECT_TRUE(transients(AudioClip::fromSamples({faint}, 48000), 0.02).empty());
    EXPECT_TRUE(transients(AudioClip({}, 48000), 0.2).empty());
}

TEST(Transients, SensitivityIsClamped) {
    // A loud burst and a burst at 0.5 of it: 0.9 finds only the loud one, 0.02 both.
    AudioClip clip = bursts({4800, 24000}, 48000, 48000);
    Samples samples = clip.channel(0);
    for (std::size_t i = 24000; i < 24100; ++i)
        samples[i] *= 0.5f;
    clip = AudioClip::fromSamples({samples}, 48000);
    EXPECT_EQ(transients(clip, 1), transients(clip, 0.9));
    EXPECT_EQ(transients(clip, std::numeric_limits<double>::quiet_NaN()), transients(clip, 0.9));
    EXPECT_EQ(transients(clip, 0), transients(clip, 0.02));
    EXPECT_EQ(transients(clip, 0.9).size(), 1u);
    EXPECT_EQ(transients(clip, 0.02).size(), 2u);
}

TEST(Transients, MatchAubioOnset) {
    // Decaying 600 Hz hits of 100 ms: aubio's spectral onsets need more than a 2 ms click.
    Samples samples(96000, 0.0f);
    for (std::size_t start : {9600, 30000, 52000, 80000})
        for (std::size_t k = 0; k < 4800; ++k)
            samples[start + k] =
                float(0.8 * std::exp(-double(k) / 800) * std::sin(2 * M_PI * 600 * double(k) / 48000));
    const AudioClip clip = AudioClip::fromSamples({samples}, 48000);
    const std::vector<std::int64_t> ours = transients(clip, 0.2);
    const std::vector<double> theirs = aubioOnsets(clip);
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    for (std::int64_t hit : ours) {
        const double seconds = double(hit) / 48000;
        const bool matched = std::any_of(theirs.begin(), theirs.end(),
                                         [&](double onset) { return std::fabs(onset - seconds) <= 0.01; });
        EXPECT_TRUE(matched) << seconds;
    }
}

TEST(Quantise, StrengthOffsetAndLength) {
    const AudioClip clicks = bursts({6000, 19000, 31000}, 48000, 48000);
    const MusicalGrid grid;
    // Strength 0 keeps every piece's length, so the audio barely changes where the hits are.
    const AudioClip still = quantised(clicks, {6000, 19000, 31000}, grid, 0, 0);
    EXPECT_EQ(still.frames(), clicks.frames());
    EXPECT_EQ(transients(still, 0.2), transients(clicks, 0.2));
    // Grid positions are document times: 0.13 s into a clip that starts at 2 s moves to 2.125 s.
    EXPECT_EQ(quantisedTarget(6240, 48000, grid, 2.0, 1), 6000);
    EXPECT_EQ(quantisedTarget(6240, 48000, grid, 2.0, 0.5), 6120);
    const AudioClip hit = bursts({6240}, 48000, 48000);
    const std::vector<std::int64_t> moved = transients(quantised(hit, {6240}, grid, 2.0, 1), 0.2);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_LE(std::llabs(moved[0] - 6000), 96);
    // Full strength puts the hits on sixteenths (6000 is on the grid; 19000 → 18000; 31000 → 30000).
    const AudioClip snapped = quantised(clicks, {6000, 19000, 31000}, grid, 0, 1);
    const std::vector<std::int64_t> hits = transients(snapped, 0.2);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_LE(std::llabs(hits[1] - 18000), 96);
    EXPECT_LE(std::llabs(hits[2] - 30000), 96);
    for (const AudioClip& result : {still, snapped})
        EXPECT_EQ(result.frames(), clicks.frames());
}

TEST(Quantise, UnusableAnchorsAndRefusals) {
    const AudioClip mono = bursts({6000}, 48000, 48000);
    const AudioClip stereo = AudioClip::fromSamples({mono.channel(0), mono.channel(0)}, 48000);
    const MusicalGrid grid;
    // No usable anchors: the clip comes back unchanged in length and content.
    for (const AudioClip& clip : {mono, stereo}) {
        const AudioClip same = quantised(clip, {0, -5, 48000, 90000}, grid, 0, 1);
        ASSERT_EQ(same.frames(), clip.frames());
        for (std::size_t c = 0; c < clip.channelCount(); ++c)
            EXPECT_EQ(same.channel(c), clip.channel(c));
    }
    MusicalGrid invalid;
    invalid.division = 12;
    EXPECT_EQ(messageOf([&] { quantised(mono, {6000}, invalid, 0, 1); }), "Invalid musical grid.");
    for (double strength : {-0.1, 1.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(messageOf([&] { quantised(mono, {6000}, grid, 0, strength); }), "Invalid musical grid.");
    EXPECT_NO_THROW(quantised(mono, {6000}, grid, 0, -0.0));
    // An anchor at sample 10; a target that rounds to 16 or less; a target in the last 16 samples;
    // two anchors that land on one grid position.
    EXPECT_EQ(messageOf([&] { quantised(mono, {10}, grid, 0, 0); }), kOverlap);
    EXPECT_EQ(messageOf([&] { quantised(mono, {700}, grid, 0, 1); }), kOverlap);
    EXPECT_EQ(messageOf([&] { quantised(mono, {47990}, grid, 0, 1); }), kOverlap);
    EXPECT_EQ(messageOf([&] { quantised(mono, {5990, 6010}, grid, 0, 1); }), kOverlap);
    // A piece that would need less than a quarter of its speed: 800 samples stretched to 3600.
    MusicalGrid late;
    late.origin = 0.075;
    EXPECT_EQ(messageOf([&] { quantised(mono, {800}, late, 0, 1); }),
              "Use mono/stereo audio, a speed from 25% to 400%, and pitch within ±24 semitones.");
}
