// Export formats and options: the format table, the effective depth, the per-format adjustment,
// the audio preparation and the stored JSON form.
#include "main/export/AudioExportOptions.hpp"
#include "export/ExportTestSupport.hpp"

#include <nlohmann/json.hpp>

namespace {

using tq::AudioClip;
using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::SpatialFormat;

TEST(AudioExportFormat, TableAndRawValues) {
    struct Row {
        AudioExportFormat format;
        const char* raw;
        const char* ext;
        bool lossy, supportsFloat;
    };
    const Row rows[] = {
        {AudioExportFormat::wav, "WAV", "wav", false, true},
        {AudioExportFormat::aiff, "AIFF", "aiff", false, false},
        {AudioExportFormat::caf, "CAF", "caf", false, true},
        {AudioExportFormat::flac, "FLAC", "flac", false, false},
        {AudioExportFormat::alac, "Apple Lossless", "m4a", false, false},
        {AudioExportFormat::aac, "AAC / M4A", "m4a", true, false},
        {AudioExportFormat::mp3, "MP3", "mp3", true, false},
        {AudioExportFormat::opus, "Opus", "opus", true, false},
        {AudioExportFormat::ogg, "Ogg Vorbis", "ogg", true, false},
    };
    ASSERT_EQ(std::size(rows), tq::allAudioExportFormats.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(tq::allAudioExportFormats[i], row.format); // the order all-formats export writes in
        EXPECT_EQ(tq::rawValue(row.format), row.raw);
        EXPECT_EQ(tq::ext(row.format), row.ext);
        EXPECT_EQ(tq::lossy(row.format), row.lossy);
        EXPECT_EQ(tq::supportsFloat(row.format), row.supportsFloat);
        EXPECT_EQ(tq::audioExportFormatFromRawValue(row.raw), row.format);
    }
    EXPECT_FALSE(tq::audioExportFormatFromRawValue("wav"));
    EXPECT_FALSE(tq::audioExportFormatFromRawValue("Apple lossless"));
    EXPECT_FALSE(tq::audioExportFormatFromRawValue(""));
}

TEST(AudioExportOptions, DepthMapsThirtyTwoToTwentyFourWhereFloatIsNotHeld) {
    for (AudioExportFormat format : tq::allAudioExportFormats) {
        AudioExportOptions options;
        options.format = format;
        options.bits = 32;
        EXPECT_EQ(options.depth(), tq::supportsFloat(format) ? 32 : 24) << tq::rawValue(format);
        EXPECT_EQ(options.floatOutput(), tq::supportsFloat(format));
        options.bits = 16;
        EXPECT_EQ(options.depth(), 16);
        EXPECT_FALSE(options.floatOutput());
    }
}

TEST(AudioExportOptions, ForFormatAdjustsRateChannelsAndBitRate) {
    const AudioClip stereo441 = tqtest::sineClip(2, 44100, 0.01);
    const AudioClip stereo96k = tqtest::sineClip(2, 96000, 0.01);
    const AudioClip fourChannels = tqtest::sineClip(4, 48000, 0.01);
    const AudioClip sixChannels = tqtest::sineClip(6, 48000, 0.01);
    struct Case {
        const char* what;
        AudioExportFormat format;
        const AudioClip* input;
        SpatialFormat spatial;
        int sampleRate, bitrate;
        const char* channels;
        int wantRate, wantBitrate;
        const char* wantChannels;
    };
    const Case cases[] = {
        {"opus 16 kb/s", AudioExportFormat::opus, &stereo441, SpatialFormat::discrete, 44100, 16,
         "Keep channels", 48000, 32, "Keep channels"},
        {"opus 400 kb/s", AudioExportFormat::opus, &stereo441, SpatialFormat::discrete, 0, 400,
         "Keep channels", 48000, 320, "Keep channels"},
        {"mp3 from 96 kHz", AudioExportFormat::mp3, &stereo96k, SpatialFormat::discrete, 0, 256,
         "Keep channels", 48000, 256, "Keep channels"},
        {"mp3 from 44.1 kHz keeps 0", AudioExportFormat::mp3, &stereo441, SpatialFormat::discrete, 0, 64,
         "Keep channels", 0, 96, "Keep channels"},
        {"aac at 22.05 kHz", AudioExportFormat::aac, &stereo441, SpatialFormat::discrete, 22050, 500,
         "Keep channels", 48000, 320, "Keep channels"},
        {"flac keeps the rate", AudioExportFormat::flac, &stereo96k, SpatialFormat::discrete, 22050, 8,
         "Keep channels", 22050, 8, "Keep channels"},
        {"ambisonic flac", AudioExportFormat::flac, &fourChannels, SpatialFormat::sn3d, 0, 256,
         "Keep channels", 0, 256, "Stereo mix"},
        {"ambisonic wav", AudioExportFormat::wav, &fourChannels, SpatialFormat::sn3d, 0, 256, "Keep channels",
         0, 256, "Keep channels"},
        {"six channels as aac", AudioExportFormat::aac, &sixChannels, SpatialFormat::discrete, 0, 256,
         "Keep channels", 0, 256, "Stereo mix"},
        {"six channels as aiff", AudioExportFormat::aiff, &sixChannels, SpatialFormat::discrete, 0, 256,
         "Keep channels", 0, 256, "Keep channels"},
        {"mono mix stays", AudioExportFormat::ogg, &fourChannels, SpatialFormat::fuma, 0, 256, "Mono mix", 0,
         256, "Mono mix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioExportOptions options;
        options.sampleRate = c.sampleRate;
        options.bitrate = c.bitrate;
        options.channels = c.channels;
        options.bits = 32;
        options.vbr = true;
        options.dither = false;
        options.normalize = true;
        options.vorbisQuality = 7.5;
        const AudioExportOptions adapted = options.forFormat(c.format, *c.input, c.spatial);
        EXPECT_EQ(adapted.format, c.format);
        EXPECT_EQ(adapted.sampleRate, c.wantRate);
        EXPECT_EQ(adapted.bitrate, c.wantBitrate);
        EXPECT_EQ(adapted.channels, c.wantChannels);
        // Everything else is copied unchanged.
        EXPECT_EQ(adapted.bits, 32);
        EXPECT_TRUE(adapted.vbr);
        EXPECT_FALSE(adapted.dither);
        EXPECT_TRUE(adapted.normalize);
        EXPECT_EQ(adapted.vorbisQuality, 7.5);
    }
}

TEST(AudioExportOptions, PrepareMixesFirstThenNormalises) {
    AudioExportOptions options;
    // Mono mix of opposite channels cancels.
    options.channels = "Mono mix";
    const AudioClip opposite = AudioClip::fromSamples({{1.0f, 0.5f}, {-1.0f, 0.25f}}, 44100);
    const AudioClip mixed = options.prepare(opposite, SpatialFormat::discrete);
    ASSERT_EQ(mixed.channelCount(), 1u);
    EXPECT_EQ(mixed.channel(0), (tq::Samples{0.0f, 0.375f}));
    EXPECT_EQ(mixed.rate, 44100);
    // A mono clip comes back as it is: the same buffer.
    const AudioClip mono = AudioClip::fromSamples({{0.1f, 0.2f}}, 8000);
    EXPECT_EQ(options.prepare(mono, SpatialFormat::discrete).channels[0], mono.channels[0]);
    // Normalise after averaging: the mix's peak 0.375 becomes -1 dBFS.
    options.normalize = true;
    const AudioClip normalised = options.prepare(opposite, SpatialFormat::discrete);
    EXPECT_FLOAT_EQ(normalised.channel(0)[1], 0.8912509f);
    EXPECT_FLOAT_EQ(normalised.channel(0)[0], 0.0f);
    // Normalising a peak of 0.5 scales by 1.7825018; a silent clip is unchanged.
    options.channels = "Keep channels";
    const AudioClip half = AudioClip::fromSamples({{0.5f, -0.25f}, {0.1f, 0.0f}}, 44100);
    const AudioClip scaled = options.prepare(half, SpatialFormat::discrete);
    EXPECT_FLOAT_EQ(scaled.channel(0)[1], -0.25f * 1.7825018f);
    EXPECT_FLOAT_EQ(scaled.channel(1)[0], 0.1f * 1.7825018f);
    const AudioClip silent = AudioClip::fromSamples({{0.0f, 0.0f}}, 44100);
    EXPECT_EQ(options.prepare(silent, SpatialFormat::discrete).channel(0), silent.channel(0));
    // A stereo mix of four channels gives two at the same rate and length; stereo stays stereo.
    options.normalize = false;
    options.channels = "Stereo mix";
    const AudioClip four = tqtest::sineClip(4, 48000, 0.01);
    const AudioClip folded = options.prepare(four, SpatialFormat::discrete);
    EXPECT_EQ(folded.channelCount(), 2u);
    EXPECT_EQ(folded.frames(), four.frames());
    EXPECT_EQ(folded.rate, 48000);
    EXPECT_EQ(options.prepare(opposite, SpatialFormat::discrete).channels, opposite.channels);
}

TEST(AudioExportOptions, JsonRoundTripAndKeyOrder) {
    AudioExportOptions options;
    EXPECT_EQ(options.json(),
              R"({"format":"WAV","bits":24,"sampleRate":0,"bitrate":256,"vbr":false,"dither":true,)"
              R"("normalize":false,"channels":"Keep channels"})");
    options.format = AudioExportFormat::ogg;
    options.bits = 16;
    options.sampleRate = 96000;
    options.bitrate = 128;
    options.vbr = true;
    options.dither = false;
    options.normalize = true;
    options.channels = "Mono mix";
    options.vorbisQuality = 7.5;
    const std::string json = options.json();
    EXPECT_NE(json.find(R"("channels":"Mono mix","vorbisQuality":7.5})"), std::string::npos) << json;
    EXPECT_EQ(AudioExportOptions::fromJson(json), options);
    // Key order does not matter to the reader, unknown keys are ignored, null quality is absent.
    auto reordered = AudioExportOptions::fromJson(
        R"({"channels":"Stereo mix","normalize":true,"dither":true,"vbr":false,"bitrate":320,"sampleRate":44100,)"
        R"("bits":32,"format":"Apple Lossless","extra":[1,2],"vorbisQuality":null})");
    ASSERT_TRUE(reordered);
    EXPECT_EQ(reordered->format, AudioExportFormat::alac);
    EXPECT_EQ(reordered->bits, 32);
    EXPECT_EQ(reordered->sampleRate, 44100);
    EXPECT_EQ(reordered->channels, "Stereo mix");
    EXPECT_FALSE(reordered->vorbisQuality);
}

// A value that does not decode leaves the caller's options as they were: every required key,
// every type, the exact format name and the ranges an export can use.
TEST(AudioExportOptions, InvalidStoredFormsDoNotDecode) {
    const nlohmann::json valid = nlohmann::json::parse(AudioExportOptions{}.json());
    ASSERT_TRUE(AudioExportOptions::fromJson(valid.dump()));
    for (const char* key :
         {"format", "bits", "sampleRate", "bitrate", "vbr", "dither", "normalize", "channels"}) {
        nlohmann::json missing = valid;
        missing.erase(key);
        EXPECT_FALSE(AudioExportOptions::fromJson(missing.dump())) << "without " << key;
    }
    const std::vector<std::pair<const char*, nlohmann::json>> wrong = {
        {"format", "wav"},
        {"format", "AAC/M4A"},
        {"format", 1},
        {"bits", "24"},
        {"bits", 24.5},
        {"bits", 8},
        {"bits", 0},
        {"bits", -24},
        {"bits", 1e12},
        {"sampleRate", -44100},
        {"sampleRate", 500},
        {"sampleRate", 10000000},
        {"sampleRate", "44100"},
        {"bitrate", 0},
        {"bitrate", -128},
        {"bitrate", 100000},
        {"vbr", 1},
        {"dither", "true"},
        {"normalize", nullptr},
        {"channels", 2},
        {"vorbisQuality", "6"},
    };
    for (const auto& [key, value] : wrong) {
        nlohmann::json changed = valid;
        changed[key] = value;
        EXPECT_FALSE(AudioExportOptions::fromJson(changed.dump())) << key << " = " << value.dump();
    }
    EXPECT_FALSE(AudioExportOptions::fromJson("[]"));
    EXPECT_FALSE(AudioExportOptions::fromJson("{\"format\":"));
    EXPECT_FALSE(AudioExportOptions::fromJson(""));
    // Whole numbers written with a fraction part still read.
    nlohmann::json written = valid;
    written["bits"] = 16.0;
    ASSERT_TRUE(AudioExportOptions::fromJson(written.dump()));
    EXPECT_EQ(AudioExportOptions::fromJson(written.dump())->bits, 16);
}

TEST(AudioExportOptions, EqualityComparesEveryFieldAndNeverMatchesNaN) {
    AudioExportOptions a, b;
    EXPECT_EQ(a, b);
    b.vorbisQuality = 6;
    EXPECT_NE(a, b); // absent is not 6, though it means 6
    a.vorbisQuality = 6.0;
    EXPECT_EQ(a, b);
    a.vorbisQuality = b.vorbisQuality = std::nan("");
    EXPECT_NE(a, b);
    EXPECT_EQ(a.effectiveVorbisQuality(), 6);
}

} // namespace
