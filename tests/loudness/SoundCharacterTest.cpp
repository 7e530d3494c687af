#include "main/loudness/SoundCharacter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace tq;

namespace {

using Channels = std::vector<std::vector<float>>;

Channels noise(size_t channels, size_t frames) {
    Channels out(channels, std::vector<float>(frames));
    uint32_t seed = 99;
    for (auto& channel : out)
        for (float& x : channel) {
            seed = seed * 1664525u + 1013904223u;
            x = float((double(seed) / 4294967295.0 - 0.5) * 0.5);
        }
    return out;
}

Channels sine(double frequency, double rate, size_t frames) {
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return {samples};
}

CharacterProfile usable(std::vector<double> relativeDB) {
    CharacterProfile profile;
    profile.rate = 48000;
    profile.duration = 10;
    profile.centers.assign(SoundCharacter::centers.begin(), SoundCharacter::centers.end());
    profile.relativeDB = std::move(relativeDB);
    profile.activeWindows = profile.sampledWindows = 48;
    profile.occupiedBands = 10;
    return profile;
}

const char* kRefused = "Unsupported rate, channel layout or insufficient samples.";

} // namespace

TEST(SoundCharacter, RefusesUnsupportedInputWithAReason) {
    const struct {
        Channels channels;
        double rate;
    } cases[] = {
        {noise(1, 8191), 48000},  {noise(1, 8192), 7999},
        {noise(1, 8192), 192001}, {noise(9, 8192), 48000},
        {Channels{}, 48000},      {Channels{std::vector<float>(9000), std::vector<float>(8192)}, 48000},
    };
    for (const auto& c : cases) {
        const CharacterProfile profile = SoundCharacter::analyse(c.channels, c.rate);
        EXPECT_EQ(profile.reason, kRefused) << c.rate;
        EXPECT_TRUE(profile.centers.empty());
        EXPECT_FALSE(profile.wellFormed());
    }
}

TEST(SoundCharacter, BandsFollowTheRate) {
    const auto centersAt = [](double rate) {
        return SoundCharacter::analyse(noise(1, 8192 * 2), rate).centers;
    };
    EXPECT_EQ(centersAt(44100).size(), 9u);
    EXPECT_EQ(centersAt(44100).back(), 8000);
    EXPECT_EQ(centersAt(48000).size(), 10u);
    EXPECT_EQ(centersAt(192000).front(), 63);
    EXPECT_EQ(centersAt(192000).back(), 16000);
}

TEST(SoundCharacter, ReasonsFromShortSilentAndNarrowMaterial) {
    const CharacterProfile shortClip = SoundCharacter::analyse(noise(1, 8192), 48000);
    EXPECT_EQ(shortClip.sampledWindows, 1);
    EXPECT_EQ(shortClip.relativeDB.size(), 10u);
    EXPECT_EQ(shortClip.reason, "Less than one second: collect more audio before suggesting corrections.");

    const CharacterProfile silence = SoundCharacter::analyse(Channels{std::vector<float>(480000)}, 48000);
    EXPECT_EQ(silence.sampledWindows, 48);
    EXPECT_EQ(silence.activeWindows, 0);
    for (double value : silence.relativeDB)
        EXPECT_EQ(value, -120);
    EXPECT_EQ(silence.reason, "Silence or too few active analysis windows.");

    const CharacterProfile tone = SoundCharacter::analyse(sine(1000, 48000, 480000), 48000);
    EXPECT_NEAR(tone.relativeDB[5], 0, 0.1);
    EXPECT_LT(tone.occupiedBands, 4);
    EXPECT_EQ(tone.reason, "Narrow-band material: tonal shape may be intentional; correction withheld.");

    const CharacterProfile broadband = SoundCharacter::analyse(noise(2, 441000), 44100);
    EXPECT_FALSE(broadband.reason);
    EXPECT_TRUE(broadband.wellFormed());
    EXPECT_EQ(broadband.centers.size(), 9u);
}

TEST(SoundCharacter, StopsEarlyOnNonFiniteSamplesAndCancellation) {
    Channels channels = noise(1, 480000);
    // The third of 48 windows starts at (480000 - 8192) * 2 / 47.
    channels[0][(480000 - 8192) * 2 / 47 + 10] = std::numeric_limits<float>::quiet_NaN();
    const CharacterProfile broken = SoundCharacter::analyse(channels, 48000);
    EXPECT_EQ(broken.sampledWindows, 2);
    EXPECT_TRUE(broken.relativeDB.empty());
    EXPECT_EQ(broken.reason, "Non-finite audio samples.");

    int asked = 0;
    const CharacterProfile cancelled =
        SoundCharacter::analyse(noise(1, 480000), 48000, [&] { return ++asked > 3; });
    EXPECT_EQ(cancelled.reason, "Analysis cancelled.");
    EXPECT_EQ(cancelled.sampledWindows, 3);
    EXPECT_EQ(cancelled.centers.size(), 10u);
}

TEST(SoundCharacter, SuggestionsCutTheLargestExcessesAtMostThreeDecibels) {
    const CharacterProfile reference = usable(std::vector<double>(10, -12));
    std::vector<double> values(10, -12);
    values[1] = -2; // 63 Hz: +10
    values[3] = -8; // 250 Hz: +4
    values[5] = -5; // 1 kHz: +7
    values[7] = -8; // 4 kHz: +4 (tie with 250 Hz: band order kept)
    values[9] = -7; // 16 kHz: +5
    const CharacterProfile profile = usable(values);

    const auto full = SoundCharacter::suggestions(profile, reference, 2.0); // acts as 1
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(full[0].center, 63);
    EXPECT_EQ(full[0].gain, -3);
    EXPECT_EQ(full[0].wording, "Low-frequency emphasis; may sound boomy relative to this reference.");
    EXPECT_EQ(full[1].center, 1000);
    EXPECT_EQ(full[2].center, 16000);
    EXPECT_EQ(full[2].wording,
              "High-frequency emphasis; may sound airy or hissy relative to this reference.");

    const auto half = SoundCharacter::suggestions(usable({-12, -12, -12, -8, -12, -12, -12, -12, -12, -12}),
                                                  reference, 0.5);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_EQ(half[0].gain, -2);
    EXPECT_EQ(half[0].wording, "Low-mid emphasis; may sound thick or muddy relative to this reference.");

    EXPECT_TRUE(SoundCharacter::suggestions(profile, reference, 0).empty());
    EXPECT_TRUE(SoundCharacter::suggestions(profile, reference, -1).empty());
    EXPECT_TRUE(SoundCharacter::suggestions(profile, reference, std::nan("")).empty());
}

TEST(SoundCharacter, DistanceNeedsMatchingLayoutsAndAnOccupiedReference) {
    const CharacterProfile reference = usable(std::vector<double>(10, -12));
    std::vector<double> values(10, -10);
    EXPECT_NEAR(*SoundCharacter::referenceDistance(usable(values), reference), 2, 1e-12);

    CharacterProfile at44 = usable(std::vector<double>(9, -12));
    at44.centers.pop_back();
    EXPECT_FALSE(SoundCharacter::referenceDistance(at44, reference));
    EXPECT_TRUE(SoundCharacter::suggestions(at44, reference, 1).empty());

    CharacterProfile sparse = usable({-12, -12, -12, -50, -50, -50, -50, -50, -50, -50});
    EXPECT_FALSE(SoundCharacter::referenceDistance(usable(values), sparse));

    CharacterProfile reasoned = usable(values);
    reasoned.reason = "Silence or too few active analysis windows.";
    EXPECT_FALSE(SoundCharacter::referenceDistance(reasoned, reference));
}

TEST(SoundCharacter, ProfileCodingRoundTripsAndWritesReasonOnlyWhenPresent) {
    CharacterProfile profile = usable(std::vector<double>(10, -10.5));
    const auto json = profile.toJson();
    EXPECT_FALSE(json.contains("reason"));
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"rate", "duration", "centers", "relativeDB", "activeWindows",
                                              "sampledWindows", "occupiedBands"}));
    nlohmann::json extended = nlohmann::json::parse(json.dump());
    extended["unknown"] = 1;
    extended["reason"] = "Analysis cancelled.";
    const CharacterProfile decoded = CharacterProfile::fromJson(extended);
    EXPECT_EQ(decoded.relativeDB, profile.relativeDB);
    EXPECT_EQ(decoded.reason, "Analysis cancelled.");
    extended.erase("occupiedBands");
    EXPECT_THROW(CharacterProfile::fromJson(extended), nlohmann::json::exception);
}

TEST(SoundCharacter, FftOfAnImpulseIsFlatAndOfACosineIsTwoBins) {
    std::vector<double> re(8, 0.0), im(8, 0.0);
    re[0] = 1;
    SoundCharacter::fft(re, im);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], 1, 1e-12);
        EXPECT_NEAR(im[k], 0, 1e-12);
    }
    for (size_t n = 0; n < 8; ++n) {
        re[n] = std::cos(2 * std::numbers::pi * 2 * double(n) / 8);
        im[n] = 0;
    }
    SoundCharacter::fft(re, im);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(std::hypot(re[k], im[k]), (k == 2 || k == 6) ? 4.0 : 0.0, 1e-12) << k;
}
