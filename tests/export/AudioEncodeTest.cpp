// Encoding one file: every format through the real converter and encoder helpers, checked with
// ffprobe and sox; the refusals; the ambisonic mark; and what a failure leaves behind.
#include "main/export/AudioEncode.hpp"
#include "export/ExportTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {
// Shown in the test list by its display name.
void PrintTo(AudioExportFormat format, std::ostream* out) {
    *out << rawValue(format);
}
} // namespace tq

namespace {

using tq::AudioClip;
using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::SpatialFormat;
using tqtest::probe;
using tqtest::thrownMessage;
using ExportEncode = tqtest::ExportTest;

const char* kRateMessage = "Choose 32, 44.1 or 48 kHz for MP3/AAC export.";

struct Expected {
    const char* codec;
    int bits; // bits per sample of PCM, raw bits of FLAC and ALAC; 0 for the codecs
};

// What ffprobe should report for 24-bit (and, for WAV, 16-bit) output of each format.
Expected expected(AudioExportFormat format, int bits) {
    switch (format) {
    case AudioExportFormat::wav:
        return {bits == 16 ? "pcm_s16le" : bits == 32 ? "pcm_f32le" : "pcm_s24le", bits};
    case AudioExportFormat::aiff:
        return {bits == 16 ? "pcm_s16be" : "pcm_s24be", bits == 16 ? 16 : 24};
    case AudioExportFormat::caf:
        return {bits == 16 ? "pcm_s16le" : bits == 32 ? "pcm_f32le" : "pcm_s24le", bits};
    case AudioExportFormat::flac:
        return {"flac", bits == 16 ? 16 : 24};
    case AudioExportFormat::alac:
        return {"alac", bits == 16 ? 16 : 24};
    case AudioExportFormat::aac:
        return {"aac", 0};
    case AudioExportFormat::mp3:
        return {"mp3", 0};
    case AudioExportFormat::opus:
        return {"opus", 0};
    case AudioExportFormat::ogg:
        return {"vorbis", 0};
    }
    return {};
}

class ExportEveryFormat : public tqtest::ExportTest,
                          public ::testing::WithParamInterface<AudioExportFormat> {};

// Each format at 44.1, 48 and 96 kHz from a 44.1 kHz source, mono and stereo: codec, rate,
// channels, depth and duration as asked (Opus always at 48 kHz; MP3 and AAC refuse 96 kHz).
TEST_P(ExportEveryFormat, WritesTheRequestedStream) {
    const AudioExportFormat format = GetParam();
    for (int channels : {1, 2}) {
        const AudioClip clip = tqtest::sineClip(channels, 44100, 0.6);
        for (int rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate));
            AudioExportOptions options;
            options.format = format;
            options.sampleRate = rate;
            options.bitrate = format == AudioExportFormat::opus ? 96 : 128;
            const auto out = scratch / ("out_" + std::to_string(channels) + "ch_" + std::to_string(rate) +
                                        "." + std::string(tq::ext(format)));
            const bool refused =
                rate == 96000 && (format == AudioExportFormat::mp3 || format == AudioExportFormat::aac);
            const std::string error =
                thrownMessage([&] { tq::encodeAudio(clip, SpatialFormat::discrete, options, out); });
            if (refused) {
                EXPECT_EQ(error, kRateMessage);
                EXPECT_FALSE(std::filesystem::exists(out));
                continue;
            }
            ASSERT_EQ(error, "");
            auto fields = probe(out);
            const Expected want = expected(format, 24);
            EXPECT_EQ(fields["codec_name"], want.codec);
            EXPECT_EQ(fields["sample_rate"],
                      std::to_string(format == AudioExportFormat::opus ? 48000 : rate));
            EXPECT_EQ(fields["channels"], std::to_string(channels));
            if (want.bits) {
                const bool raw = format == AudioExportFormat::flac || format == AudioExportFormat::alac;
                EXPECT_EQ(fields[raw ? "bits_per_raw_sample" : "bits_per_sample"], std::to_string(want.bits));
            }
            EXPECT_NEAR(std::stod(fields["duration"]), 0.6, 0.15);
        }
    }
    EXPECT_TRUE(leftovers().empty());
}

// Test names from the display names, letters and digits only ("AppleLossless", "AACM4A").
std::string formatTestName(const ::testing::TestParamInfo<AudioExportFormat>& info) {
    std::string name;
    for (char c : tq::rawValue(info.param))
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportEveryFormat, ::testing::ValuesIn(tq::allAudioExportFormats),
                         formatTestName);

// Lossless formats give back the source's samples exactly when they fit the depth (dither off):
// sox's null test of source against export is silent, for 16 and 24 bits.
TEST_F(ExportEncode, LosslessFormatsNullTestBitExactly) {
    for (int bits : {16, 24}) {
        const double steps = std::ldexp(1.0, bits - 1);
        std::vector<tq::Samples> samples(2, tq::Samples(22050));
        for (size_t i = 0; i < samples[0].size(); ++i) {
            samples[0][i] = float(std::floor(0.7 * std::sin(double(i) * 0.031) * steps) / steps);
            samples[1][i] = float(std::floor(-0.4 * std::sin(double(i) * 0.007) * steps) / steps);
        }
        samples[0][100] = -1.0f; // the extremes fit too
        samples[1][100] = float((steps - 1) / steps);
        const AudioClip clip = AudioClip::fromSamples(samples, 44100);
        const auto reference = scratch / ("reference_" + std::to_string(bits) + "bit_values.wav");
        const auto bytes = clip.wav(true);
        tqtest::writeBytes(reference, bytes);
        for (AudioExportFormat format :
             {AudioExportFormat::wav, AudioExportFormat::aiff, AudioExportFormat::caf,
              AudioExportFormat::flac, AudioExportFormat::alac}) {
            SCOPED_TRACE(std::string(tq::rawValue(format)) + " " + std::to_string(bits));
            AudioExportOptions options;
            options.format = format;
            options.bits = bits;
            options.dither = false;
            const auto out =
                scratch / ("exact_" + std::to_string(bits) + "bit." + std::string(tq::ext(format)));
            ASSERT_NO_THROW(tq::encodeAudio(clip, SpatialFormat::discrete, options, out));
            if (format == AudioExportFormat::alac) { // sox reads no M4A: compare FFmpeg's decode
                auto decoded = tqtest::ffmpegDecode(out, 2, scratch.dir);
                ASSERT_EQ(decoded.size(), 2u);
                EXPECT_EQ(decoded[0], samples[0]);
                EXPECT_EQ(decoded[1], samples[1]);
                continue;
            }
            auto stat = tqtest::runTool(std::vector<std::string>{"sox", "-m", "-v", "1", reference.string(),
                                                                 "-v", "-1", out.string(), "-n", "stat"});
            EXPECT_NE(stat.output.find("Maximum amplitude:     0.000000"), std::string::npos) << stat.output;
            const size_t read = stat.output.find("Samples read:");
            ASSERT_NE(read, std::string::npos) << stat.output;
            EXPECT_EQ(std::stol(stat.output.substr(read + 13)), 44100);
        }
    }
}

// Float WAV and CAF keep float samples bit for bit, above full scale included; the 24-bit
// containers keep 24 bits, and 32 becomes 24 where float is not held.
TEST_F(ExportEncode, DepthsOfTheContainers) {
    const AudioClip loud = AudioClip::fromSamples({{0.1f, 1.5f, -2.25f, 0.333333f, 0.f, 1e-30f}}, 48000);
    for (AudioExportFormat format : {AudioExportFormat::wav, AudioExportFormat::caf}) {
        AudioExportOptions options;
        options.format = format;
        options.bits = 32;
        const auto out = scratch / ("float." + std::string(tq::ext(format)));
        // Six frames are far below the 0.15 s the verification allows.
        ASSERT_EQ(thrownMessage([&] { tq::encodeAudio(loud, SpatialFormat::discrete, options, out); }), "");
        EXPECT_EQ(probe(out)["codec_name"], "pcm_f32le");
        EXPECT_EQ(AudioClip::read(out).channel(0), loud.channel(0));
    }
    const AudioClip clip = tqtest::sineClip(2, 48000, 0.3);
    struct Case {
        AudioExportFormat format;
        int bits;
    };
    for (Case c : {Case{AudioExportFormat::wav, 16}, Case{AudioExportFormat::aiff, 32},
                   Case{AudioExportFormat::caf, 24}, Case{AudioExportFormat::flac, 32},
                   Case{AudioExportFormat::alac, 32}, Case{AudioExportFormat::alac, 16}}) {
        SCOPED_TRACE(std::string(tq::rawValue(c.format)) + " " + std::to_string(c.bits));
        AudioExportOptions options;
        options.format = c.format;
        options.bits = c.bits;
        const auto out = scratch / ("depth_" + std::to_string(c.bits) + "." + std::string(tq::ext(c.format)));
        ASSERT_NO_THROW(tq::encodeAudio(clip, SpatialFormat::discrete, options, out));
        auto fields = probe(out);
        const Expected want = expected(c.format, c.bits);
        EXPECT_EQ(fields["codec_name"], want.codec);
        const bool raw = c.format == AudioExportFormat::flac || c.format == AudioExportFormat::alac;
        EXPECT_EQ(fields[raw ? "bits_per_raw_sample" : "bits_per_sample"], std::to_string(want.bits));
    }
}

// A first-order ACN/SN3D document kept as four WAV channels carries its mark, unpadded (10
// bytes), at the end of a file whose RIFF size is right, and reads back.
TEST_F(ExportEncode, AmbisonicWavCarriesItsMark) {
    const AudioClip clip = tqtest::sineClip(4, 48000, 0.3);
    AudioExportOptions options;
    const auto out = scratch / "ambisonic_sn3d_4ch.wav";
    ASSERT_NO_THROW(tq::encodeAudio(clip, SpatialFormat::sn3d, options, out));
    const auto bytes = tqtest::readBytes(out);
    ASSERT_GT(bytes.size(), 18u);
    const std::string tail(bytes.end() - 18, bytes.end());
    EXPECT_EQ(tail, std::string("tqaf\x0a\0\0\0ACN / SN3D", 18));
    const uint32_t riff =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    EXPECT_EQ(riff, bytes.size() - 8);
    EXPECT_EQ(tq::readSpatialTag(out), SpatialFormat::sn3d);
    EXPECT_EQ(probe(out)["channels"], "4");
    EXPECT_EQ(tqtest::runTool({"sndfile-info", out.string()}).status, 0);

    // Mixed down, the same document has no mark, in WAV or any other format.
    options.channels = "Stereo mix";
    const auto mixed = scratch / "ambisonic_stereo_mix.wav";
    ASSERT_NO_THROW(tq::encodeAudio(clip, SpatialFormat::sn3d, options, mixed));
    EXPECT_EQ(probe(mixed)["channels"], "2");
    EXPECT_FALSE(tq::readSpatialTag(mixed));
    options.format = AudioExportFormat::flac;
    ASSERT_NO_THROW(
        tq::encodeAudio(clip, SpatialFormat::sn3d, options, scratch / "ambisonic_stereo_mix.flac"));
}

// The chunk starts at an even offset whatever the file's length, odd labels are padded, and a
// file that would pass 4 GiB is refused untouched.
TEST_F(ExportEncode, SpatialMarkPaddingAndSizeLimit) {
    struct Case {
        SpatialFormat format;
        size_t fileLength;
    };
    for (Case c :
         {Case{SpatialFormat::fuma, 44}, Case{SpatialFormat::n3d, 45}, Case{SpatialFormat::sn3d, 47}}) {
        const std::string label(tq::rawValue(c.format));
        SCOPED_TRACE(label + " after " + std::to_string(c.fileLength));
        std::vector<uint8_t> file(c.fileLength, 0);
        std::memcpy(file.data(), "RIFF\0\0\0\0WAVEdata", 16);
        file[16] = uint8_t(c.fileLength - 20); // an odd data chunk that lacks its pad byte
        const auto path = scratch / "short.wav";
        tqtest::writeBytes(path, file);
        tq::appendSpatialMark(path.string(), c.format);
        const auto bytes = tqtest::readBytes(path);
        const size_t start = c.fileLength + c.fileLength % 2;
        ASSERT_EQ(bytes.size(), start + 8 + label.size() + label.size() % 2);
        EXPECT_EQ(std::string(bytes.begin() + long(start), bytes.begin() + long(start) + 4), "tqaf");
        EXPECT_EQ(bytes[start + 4], label.size());
        if (c.fileLength % 2) {
            EXPECT_EQ(bytes[c.fileLength], 0);
        }
        if (label.size() % 2) {
            EXPECT_EQ(bytes.back(), 0);
        }
        const uint32_t riff = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16;
        EXPECT_EQ(riff, bytes.size() - 8);
        EXPECT_EQ(tq::readSpatialTag(path), c.format);
    }
    // A sparse file just under 4 GiB: the mark would wrap the RIFF size.
    const auto huge = scratch / "near_4gib.wav";
    tqtest::writeBytes(huge, {'R', 'I', 'F', 'F', 0xF0, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'});
    ASSERT_EQ(::truncate(huge.c_str(), off_t(0xFFFFFFF8ull)), 0);
    EXPECT_EQ(thrownMessage([&] { tq::appendSpatialMark(huge.string(), SpatialFormat::sn3d); }),
              "The exported WAV file would exceed 4 GiB with its channel mark. Export a shorter section or "
              "choose a mix.");
    EXPECT_EQ(std::filesystem::file_size(huge), 0xFFFFFFF8ull);
}

TEST_F(ExportEncode, ReadSpatialTagWalksChunksSafely) {
    const AudioClip clip = AudioClip::fromSamples({{0.f, 0.1f, 0.2f}}, 8000);
    const auto tagged = clip.wav(false, std::string("FuMa / WXYZ (first order)"));
    const auto capital = scratch / "TAGGED.WAV";
    tqtest::writeBytes(capital, tagged);
    EXPECT_EQ(tq::readSpatialTag(capital), SpatialFormat::fuma);
    const auto aif = scratch / "tagged.aif";
    tqtest::writeBytes(aif, tagged);
    EXPECT_FALSE(tq::readSpatialTag(aif));

    // The mark after an odd-sized chunk with its pad byte is found.
    std::vector<uint8_t> walk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k',
                                 3,   0,   0,   0,   1, 2, 3, 0, 't', 'q', 'a', 'f', 9,   0,   0,   0};
    for (char ch : std::string("ACN / N3D"))
        walk.push_back(uint8_t(ch));
    walk.push_back(0);
    const auto walked = scratch / "walk.wav";
    tqtest::writeBytes(walked, walk);
    EXPECT_EQ(tq::readSpatialTag(walked), SpatialFormat::n3d);

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> none = {
        {"shorter than a header", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
        {"chunk past the end", {'R', 'I', 'F', 'F', 0,   0, 0, 0, 'W', 'A', 'V', 'E',
                                't', 'q', 'a', 'f', 200, 0, 0, 0, 'A', 'C', 'N'}},
        {"huge chunk size",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"unknown label", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                           't', 'q', 'a', 'f', 4, 0, 0, 0, 'a', 'c', 'n', ' '}},
        {"no mark", clip.wav(true)},
    };
    for (const auto& [what, bytes] : none) {
        const auto path = scratch / "none.wav";
        tqtest::writeBytes(path, bytes);
        EXPECT_FALSE(tq::readSpatialTag(path)) << what;
    }
    EXPECT_FALSE(tq::readSpatialTag(scratch / "missing.wav"));
    EXPECT_FALSE(tq::readSpatialTag(scratch.dir)); // a folder
}

// Each refusal gives its message and leaves the file already at the destination untouched.
TEST_F(ExportEncode, RefusalsLeaveTheDestinationUntouched) {
    const AudioClip stereo = tqtest::sineClip(2, 44100, 0.2);
    tq::Samples over = stereo.channel(1);
    over[1000] = 1.01f;
    const AudioClip tooLoud = AudioClip::fromSamples({stereo.channel(0), over}, 44100);
    tq::Samples broken = stereo.channel(0);
    broken[10] = std::nanf("");
    const AudioClip withNaN = AudioClip::fromSamples({broken, stereo.channel(1)}, 44100);
    tq::Samples infinite = stereo.channel(0);
    infinite[20] = -INFINITY;
    const AudioClip withInfinity = AudioClip::fromSamples({infinite, stereo.channel(1)}, 44100);
    const AudioClip four = tqtest::sineClip(4, 44100, 0.2);
    const AudioClip at22k = tqtest::sineClip(2, 22050, 0.2);

    const std::string loud =
        "Audio exceeds 0 dBFS. Enable Normalise peaks, reduce gain, or export 32-bit float WAV/CAF.";
    const std::string invalid =
        "Audio contains invalid samples (not a number or infinite). Repair or remove them before "
        "exporting.";
    const std::string compressed = "Compressed export requires mono/stereo. Choose Stereo mix or Mono mix.";
    const std::string ambisonic =
        "Use WAV to retain ambisonic channel identification, or choose a stereo/mono mix.";
    struct Case {
        const char* what;
        const AudioClip* clip;
        SpatialFormat spatial;
        AudioExportFormat format;
        int bits;
        std::string message;
    };
    const Case cases[] = {
        {"1.01 as 24-bit WAV", &tooLoud, SpatialFormat::discrete, AudioExportFormat::wav, 24, loud},
        {"1.01 as AIFF", &tooLoud, SpatialFormat::discrete, AudioExportFormat::aiff, 32, loud},
        {"1.01 as FLAC", &tooLoud, SpatialFormat::discrete, AudioExportFormat::flac, 24, loud},
        {"1.01 as Opus", &tooLoud, SpatialFormat::discrete, AudioExportFormat::opus, 24, loud},
        {"NaN as float WAV", &withNaN, SpatialFormat::discrete, AudioExportFormat::wav, 32, invalid},
        {"-inf as float CAF", &withInfinity, SpatialFormat::discrete, AudioExportFormat::caf, 32, invalid},
        {"NaN as MP3", &withNaN, SpatialFormat::discrete, AudioExportFormat::mp3, 24, invalid},
        {"four channels as Vorbis", &four, SpatialFormat::discrete, AudioExportFormat::ogg, 24, compressed},
        {"ambisonic as FLAC", &four, SpatialFormat::sn3d, AudioExportFormat::flac, 24, ambisonic},
        {"ambisonic as CAF", &four, SpatialFormat::fuma, AudioExportFormat::caf, 24, ambisonic},
        {"MP3 at 22050", &at22k, SpatialFormat::discrete, AudioExportFormat::mp3, 24, kRateMessage},
        {"AAC at 22050", &at22k, SpatialFormat::discrete, AudioExportFormat::aac, 24, kRateMessage},
    };
    const auto destination = scratch / "existing.out";
    tqtest::writeBytes(destination, {'o', 'l', 'd'});
    for (const Case& c : cases) {
        AudioExportOptions options;
        options.format = c.format;
        options.bits = c.bits;
        EXPECT_EQ(thrownMessage([&] { tq::encodeAudio(*c.clip, c.spatial, options, destination); }),
                  c.message)
            << c.what;
    }
    EXPECT_EQ(tqtest::readBytes(destination), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // A failing helper's own message passes through, and its scratch folder goes too.
    AudioExportOptions options;
    const auto unwritable = scratch / "no_such_folder" / "out.wav";
    EXPECT_NE(thrownMessage([&] { tq::encodeAudio(stereo, SpatialFormat::discrete, options, unwritable); }),
              "");
    ::setenv("TQ_TOOL_DIR", (scratch / "no_helpers").c_str(), 1);
    EXPECT_EQ(thrownMessage([&] { tq::encodeAudio(stereo, SpatialFormat::discrete, options, destination); }),
              "A bundled audio component is missing. Reinstall Lorvane Brindlewick.");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(tqtest::readBytes(destination), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// The same loud clip exports as float WAV and CAF, and with normalising on in any format.
TEST_F(ExportEncode, LoudAudioAsFloatOrNormalised) {
    tq::Samples left(8820, 0.25f), right(8820, -0.5f);
    left[100] = 1.01f;
    const AudioClip loud = AudioClip::fromSamples({left, right}, 44100);
    AudioExportOptions options;
    options.bits = 32;
    for (AudioExportFormat format : {AudioExportFormat::wav, AudioExportFormat::caf}) {
        options.format = format;
        EXPECT_NO_THROW(tq::encodeAudio(loud, SpatialFormat::discrete, options,
                                        scratch / ("loud_float." + std::string(tq::ext(format)))));
    }
    options.format = AudioExportFormat::flac;
    options.normalize = true;
    options.dither = false;
    const auto flac = scratch / "loud_normalised.flac";
    ASSERT_NO_THROW(tq::encodeAudio(loud, SpatialFormat::discrete, options, flac));
    const AudioClip back = AudioClip::read(flac);
    EXPECT_NEAR(back.channel(0)[100], 0.8912509, 1.0 / 8388608);
    options.format = AudioExportFormat::mp3;
    EXPECT_NO_THROW(tq::encodeAudio(loud, SpatialFormat::discrete, options, scratch / "loud_normalised.mp3"));
}

// The arguments each converter and helper run receives (the Ogg files' verification reads them
// back through the Ogg helper's decoder), recorded by a wrapper in place of the
// helpers folder that then runs the real program.
TEST_F(ExportEncode, ArgumentsPassedToTheHelpers) {
    const auto tools = scratch / "tools";
    std::filesystem::create_directories(tools);
    const auto log = scratch / "arguments.log";
    for (const char* name : {"TonquillConvert", "TonquillMP3", "TonquillOgg"}) {
        const auto wrapper = tools / name;
        std::ofstream(wrapper) << "#!/bin/sh\n{ printf '" << name << "'; printf ' [%s]' \"$@\"; echo; } >> '"
                               << log.string() << "'\nexec '" << tq::testsupport::binDir() << "/" << name
                               << "' \"$@\"\n";
        std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    }
    ::setenv("TQ_TOOL_DIR", tools.c_str(), 1);
    const AudioClip clip = tqtest::sineClip(2, 44100, 0.2);
    struct Case {
        AudioExportFormat format;
        int bits, bitrate;
        bool vbr, dither;
        std::optional<double> quality;
        std::vector<std::string> lines; // with {in} {enc} {q} {r} for the scratch paths
    };
    const Case cases[] = {
        {AudioExportFormat::aiff,
         32,
         256,
         false,
         true,
         {},
         {"TonquillConvert [-f] [AIFF] [-d] [BEI24@44100] [-r] [127] [--dither] [1] [{in}] [{enc}]"}},
        {AudioExportFormat::wav,
         32,
         256,
         false,
         true,
         {},
         {"TonquillConvert [-f] [WAVE] [-d] [LEF32@44100] [-r] [127] [{in}] [{enc}]"}},
        {AudioExportFormat::caf,
         16,
         256,
         false,
         false,
         {},
         {"TonquillConvert [-f] [caff] [-d] [LEI16@44100] [-r] [127] [{in}] [{enc}]"}},
        {AudioExportFormat::aac,
         24,
         256,
         true,
         true,
         {},
         {"TonquillConvert [-f] [m4af] [-d] [aac@44100] [-r] [127] [-b] [256000] [-q] [127] [-s] [2] [{in}] "
          "[{enc}]"}},
        {AudioExportFormat::flac,
         32,
         256,
         false,
         true,
         {},
         {"TonquillConvert [-f] [WAVE] [-d] [LEI24@44100] [-r] [127] [--dither] [1] [{in}] [{q}]",
          "TonquillConvert [-f] [flac] [-d] [flac@44100] [-r] [127] [{q}] [{enc}]"}},
        {AudioExportFormat::alac,
         16,
         256,
         false,
         false,
         {},
         {"TonquillConvert [-f] [WAVE] [-d] [LEI16@44100] [-r] [127] [{in}] [{q}]",
          "TonquillConvert [-f] [m4af] [-d] [alac@44100] [-r] [127] [{q}] [{enc}]"}},
        {AudioExportFormat::mp3,
         24,
         192,
         false,
         true,
         {},
         {"TonquillConvert [-f] [WAVE] [-d] [LEF32@44100] [-r] [127] [{in}] [{r}]",
          "TonquillMP3 [{r}] [{enc}] [192] [cbr]"}},
        {AudioExportFormat::opus,
         24,
         96,
         true,
         true,
         {},
         {"TonquillConvert [-f] [WAVE] [-d] [LEF32@48000] [-r] [127] [{in}] [{r}]",
          "TonquillOgg [opus] [{r}] [{enc}] [96] [vbr] [6.0]", "TonquillOgg [decode] [{enc}] [{dec}]"}},
        {AudioExportFormat::ogg,
         24,
         128,
         false,
         true,
         12.0,
         {"TonquillConvert [-f] [WAVE] [-d] [LEF32@44100] [-r] [127] [{in}] [{r}]",
          "TonquillOgg [vorbis] [{r}] [{enc}] [128] [cbr] [10.0]", "TonquillOgg [decode] [{enc}] [{dec}]"}},
        {AudioExportFormat::ogg,
         24,
         128,
         true,
         true,
         7.5,
         {"TonquillConvert [-f] [WAVE] [-d] [LEF32@44100] [-r] [127] [{in}] [{r}]",
          "TonquillOgg [vorbis] [{r}] [{enc}] [128] [vbr] [7.5]", "TonquillOgg [decode] [{enc}] [{dec}]"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(log);
        AudioExportOptions options;
        options.format = c.format;
        options.bits = c.bits;
        options.bitrate = c.bitrate;
        options.vbr = c.vbr;
        options.dither = c.dither;
        options.vorbisQuality = c.quality;
        ASSERT_NO_THROW(tq::encodeAudio(clip, SpatialFormat::discrete, options, scratch / "recorded.out"));
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // The scratch paths differ per run: name them by their file names.
            for (auto [file, token] : {std::pair<std::string, std::string>{"input.wav", "{in}"},
                                       {"quantized.wav", "{q}"},
                                       {"resampled.wav", "{r}"},
                                       {"decoded.wav", "{dec}"},
                                       {"encoded." + std::string(tq::ext(c.format)), "{enc}"}}) {
                for (size_t at; (at = line.find("/" + file + "]")) != std::string::npos;) {
                    const size_t open = line.rfind('[', at);
                    ASSERT_EQ(line.substr(open + 1, 18), temporary.string().substr(0, 18));
                    line.replace(open + 1, at + file.size() + 1 - open - 1, token);
                }
            }
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << tq::rawValue(c.format);
    }
}

} // namespace
