// The converter program as the export runs it: a real child process on generated WAV files,
// checked with ffprobe, sox and FFmpeg's own decoder.
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace {

using tqtest::runTool;
using tqtest::Scratch;
const auto probe = tqtest::probeAudio;

const std::string kConvert = tq::testsupport::binDir() + "/TonquillConvert";

// A 32-bit float WAV written byte by byte: channel c holds `value(c, i)`.
template <class F>
void writeFloatWav(const std::filesystem::path& file, int rate, int channels, int frames, F value) {
    std::vector<uint8_t> bytes;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    };
    auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const uint32_t data = uint32_t(frames * channels * 4);
    bytes.reserve(44 + size_t(data));
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(3);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 4));
    u16(uint16_t(channels * 4));
    u16(32);
    text("data");
    u32(data);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            float x = value(c, i);
            uint8_t raw[4];
            std::memcpy(raw, &x, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
    tqtest::writeBytes(file, bytes);
}

std::vector<std::string> convert(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kConvert);
    return arguments;
}

TEST(TonquillConvert, WritesEachFileTypeAndDataFormat) {
    Scratch scratch;
    const auto input = scratch / "sine_1k_44100_stereo_1s.wav";
    writeFloatWav(input, 44100, 2, 44100,
                  [](int c, int i) { return float(0.5 / (c + 1) * std::sin(i * 0.1425)); });
    struct Case {
        const char* type;
        const char* format;
        const char* extension;
        const char* codec;
        const char* formatName;
        int bits;
    };
    const Case cases[] = {
        {"WAVE", "LEI16", "wav", "pcm_s16le", "wav", 16},
        {"WAVE", "LEI24", "wav", "pcm_s24le", "wav", 24},
        {"WAVE", "LEI32", "wav", "pcm_s32le", "wav", 32},
        {"WAVE", "LEF32", "wav", "pcm_f32le", "wav", 32},
        {"AIFF", "BEI16", "aiff", "pcm_s16be", "aiff", 16},
        {"AIFF", "BEI24", "aiff", "pcm_s24be", "aiff", 24},
        {"caff", "LEI24", "caf", "pcm_s24le", "caf", 24},
        {"caff", "LEF32", "caf", "pcm_f32le", "caf", 32},
        {"flac", "flac", "flac", "flac", "flac", 0},
        {"m4af", "alac", "m4a", "alac", "m4a", 0},
        {"m4af", "aac", "m4a", "aac", "m4a", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.format);
        const auto output = scratch / (std::string(c.format) + "_48000." + c.extension);
        auto result = runTool(convert({"-f", c.type, "-d", std::string(c.format) + "@48000", "-r", "127",
                                       input.string(), output.string()}));
        ASSERT_EQ(result.status, 0) << result.output;
        auto fields = probe(output);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_NE(fields["format_name"].find(c.formatName), std::string::npos) << fields["format_name"];
        EXPECT_EQ(fields["sample_rate"], "48000");
        EXPECT_EQ(fields["channels"], "2");
        if (c.bits) {
            EXPECT_EQ(fields["bits_per_sample"], std::to_string(c.bits));
        }
        EXPECT_NEAR(std::stod(fields["duration"]), 1.0, 0.03);
        // A new file gets the permissions of any file the user makes, not a private temporary's.
        const mode_t mask = umask(0);
        umask(mask);
        struct stat status {};
        ASSERT_EQ(stat(output.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    }
}

TEST(TonquillConvert, WrongCommandLinesExitWithStatusTwoAndWriteNothing) {
    Scratch scratch;
    const auto input = scratch / "in.wav";
    writeFloatWav(input, 44100, 1, 100, [](int, int) { return 0.f; });
    const std::string out = (scratch / "out.wav").string();
    const std::vector<std::vector<std::string>> lines = {
        {"-d", "LEI16", input.string(), out},                            // no file type
        {"-f", "WAVE", input.string(), out},                             // no data format
        {"-f", "WAVE", "-d", "LEI12", input.string(), out},              // no such depth
        {"-f", "WAVE", "-d", "BEI16", input.string(), out},              // WAV is little-endian
        {"-f", "AIFF", "-d", "LEF32", input.string(), out},              // AIFF holds big-endian integers
        {"-f", "flac", "-d", "aac", input.string(), out},                // codec in the wrong container
        {"-f", "WAVE", "-d", "LEI16@0", input.string(), out},            // no rate
        {"-f", "WAVE", "-d", "LEI16@44.1k", input.string(), out},        // rate not a whole number
        {"-f", "WAVE", "-d", "LEI16", "-r", "128", input.string(), out}, // quality past 127
        {"-f", "WAVE", "-d", "LEI16", "--dither", "7", input.string(), out},
        {"-f", "WAVE", "-d", "LEI16", "-x", "1", input.string(), out},
        {"-f", "WAVE", "-d", "LEI16", input.string()},            // no output
        {"-f", "WAVE", "-d", "LEI16", input.string(), out, out},  // one path too many
        {"-f", "WAVE", "-d", "LEI16", input.string(), out, "-r"}, // option without value
    };
    for (const auto& line : lines) {
        auto result = runTool(convert(line));
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(line);
        EXPECT_NE(result.output.find("Usage: TonquillConvert"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(TonquillConvert, FailuresExitWithStatusOneAndLeaveNoFile) {
    Scratch scratch;
    const auto garbage = scratch / "not_audio.wav";
    tqtest::writeBytes(garbage, std::vector<uint8_t>(300, 0x5A));
    const auto existing = scratch / "existing.wav";
    tqtest::writeBytes(existing, {'k', 'e', 'e', 'p'});
    auto result = runTool(convert({"-f", "WAVE", "-d", "LEI16", garbage.string(), existing.string()}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "The audio to convert could not be read.\n");
    auto missing =
        runTool(convert({"-f", "WAVE", "-d", "LEI16", (scratch / "none.wav").string(), existing.string()}));
    EXPECT_EQ(missing.status, 1);

    // A NaN has no faithful integer or float form: refused, not turned into noise or full scale.
    const auto nan = scratch / "nan_at_50.wav";
    writeFloatWav(nan, 44100, 1, 100, [](int, int i) { return i == 50 ? std::nanf("") : 0.25f; });
    for (const char* format : {"LEI24", "LEF32"}) {
        auto refused = runTool(convert({"-f", "WAVE", "-d", format, nan.string(), existing.string()}));
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "The audio contains samples that are not finite numbers.\n");
    }
    // 7000 Hz is not among AAC's rates.
    const auto tone = scratch / "tone.wav";
    writeFloatWav(tone, 44100, 1, 4410, [](int, int i) { return float(0.1 * std::sin(i * 0.05)); });
    auto rate = runTool(convert({"-f", "m4af", "-d", "aac@7000", tone.string(), existing.string()}));
    EXPECT_EQ(rate.status, 1);
    EXPECT_EQ(rate.output, "AAC cannot be written at 7000 Hz.\n");

    // A playlist that names other files is not followed, whatever its name.
    const auto playlist = scratch / "playlist.wav";
    const std::string list = "ffconcat version 1.0\nfile tone.wav\n";
    tqtest::writeBytes(playlist, std::vector<uint8_t>(list.begin(), list.end()));
    auto followed = runTool(convert({"-f", "WAVE", "-d", "LEI16", playlist.string(), existing.string()}));
    EXPECT_EQ(followed.status, 1);
    EXPECT_EQ(followed.output, "The audio to convert could not be read.\n");

    // The file that was there is untouched and no temporary file is left.
    EXPECT_EQ(tqtest::readBytes(existing), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    size_t entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(scratch.dir))
        ++entries;
    EXPECT_EQ(entries, 5u);
}

// An output that is the input (the same file, however spelt) is refused before anything is
// written; paths beyond libsndfile's 1024 bytes are taken.
TEST(TonquillConvert, AnOutputThatIsTheInputIsRefusedAndLongPathsAreTaken) {
    Scratch scratch;
    const auto same = scratch / "same.wav";
    writeFloatWav(same, 48000, 2, 4800, [](int, int i) { return float(0.25 * std::sin(i * 0.05)); });
    const std::vector<uint8_t> source = tqtest::readBytes(same);
    for (const std::string& output : {same.string(), scratch.dir.string() + "/./same.wav"}) {
        auto refused = runTool(convert({"-f", "WAVE", "-d", "LEI16@8000", same.string(), output}));
        EXPECT_EQ(refused.status, 1) << output;
        EXPECT_EQ(refused.output, "The converted file could not be written: the output is the input file.\n");
    }
    EXPECT_EQ(tqtest::readBytes(same), source);

    std::string deep = scratch.dir.string();
    while (deep.size() < 1500)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(same, deep + "/in.wav");
    for (const char* type : {"WAVE", "flac"}) {
        auto long_ = runTool(convert({"-f", type, "-d", std::string(type) == "flac" ? "flac" : "LEI16",
                                      deep + "/in.wav", deep + "/out-" + type}));
        EXPECT_EQ(long_.status, 0) << type << long_.output;
    }
}

// A compressed stream that decodes to less than its header promises is a damaged file, not a
// shorter one: a FLAC header that states 3 s followed by noise, and a whole FLAC cut to half.
TEST(TonquillConvert, AStreamShortOfItsStatedLengthIsRefused) {
    Scratch scratch;
    const auto noise = scratch / "header-of-3-s-then-64-kib-noise.flac";
    std::string bytes = tq::testsupport::flacStreamHeader(3);
    uint32_t state = 12345;
    for (int i = 0; i < 65536; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += char(state >> 24);
    }
    tq::testsupport::writeFile(noise.string(), bytes);

    const auto tone = scratch / "tone.wav";
    writeFloatWav(tone, 48000, 2, 3 * 48000,
                  [](int c, int i) { return float(0.2 * std::sin(i * 0.01 * (c + 1))); });
    const auto whole = scratch / "whole.flac";
    ASSERT_EQ(runTool(convert({"-f", "flac", "-d", "flac", tone.string(), whole.string()})).status, 0);
    const std::string flac = tq::testsupport::readFile(whole.string());
    const auto cut = scratch / "cut-to-half.flac";
    tq::testsupport::writeFile(cut.string(), flac.substr(0, flac.size() / 2));
    const auto back = scratch / "back.wav";
    ASSERT_EQ(runTool(convert({"-f", "WAVE", "-d", "LEI16", whole.string(), back.string()})).status, 0);
    EXPECT_EQ(probe(back).at("duration"), "3.000000");
    std::filesystem::remove(back);

    for (const auto& input : {noise, cut}) {
        const auto out = scratch / "out.wav";
        const auto result = runTool(convert({"-f", "WAVE", "-d", "LEI16", input.string(), out.string()}));
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_EQ(result.output, "The audio to convert could not be read.\n") << input;
        EXPECT_FALSE(std::filesystem::exists(out)) << input;
    }
}

// Integer audio that needs no reduction passes through exactly, even with dither asked for;
// float audio quantised with dither differs from plain rounding by at most one step.
TEST(TonquillConvert, DitherOnlyWherePrecisionIsLost) {
    Scratch scratch;
    const auto exact = scratch / "ramp_16bit_values_float.wav";
    writeFloatWav(exact, 44100, 2, 20000,
                  [](int c, int i) { return float(((i * 37 + c * 1000) % 65536) - 32768) / 32768.f; });
    const auto quantized16 = scratch / "q16.wav";
    ASSERT_EQ(runTool(convert({"-f", "WAVE", "-d", "LEI16@44100", "--dither", "0", exact.string(),
                               quantized16.string()}))
                  .status,
              0);
    const auto widened = scratch / "q24.wav";
    ASSERT_EQ(runTool(convert({"-f", "WAVE", "-d", "LEI24@44100", "--dither", "1", quantized16.string(),
                               widened.string()}))
                  .status,
              0);
    auto stat = runTool({"sox", "-m", "-v", "1", exact.string(), "-v", "-1", widened.string(), "-n", "stat"});
    EXPECT_NE(stat.output.find("Maximum amplitude:     0.000000"), std::string::npos) << stat.output;

    const auto smooth = scratch / "sine_float.wav";
    writeFloatWav(smooth, 44100, 1, 20000, [](int, int i) { return float(0.3 * std::sin(i * 0.0123)); });
    const auto plain = scratch / "plain16.wav";
    const auto dithered = scratch / "dithered16.wav";
    ASSERT_EQ(
        runTool(convert({"-f", "WAVE", "-d", "LEI16", "--dither", "0", smooth.string(), plain.string()}))
            .status,
        0);
    ASSERT_EQ(
        runTool(convert({"-f", "WAVE", "-d", "LEI16", "--dither", "1", smooth.string(), dithered.string()}))
            .status,
        0);
    auto a = tqtest::ffmpegDecode(smooth, 1, scratch.dir);
    auto p = tqtest::ffmpegDecode(plain, 1, scratch.dir);
    auto d = tqtest::ffmpegDecode(dithered, 1, scratch.dir);
    ASSERT_EQ(a[0].size(), 20000u);
    ASSERT_EQ(d[0].size(), 20000u);
    double roundingError = 0, ditherError = 0;
    size_t changed = 0;
    for (size_t i = 0; i < a[0].size(); ++i) {
        roundingError = std::max(
            roundingError, std::fabs(double(p[0][i]) * 32768 - std::floor(double(a[0][i]) * 32768 + 0.5)));
        const double step = std::fabs(double(d[0][i]) - double(a[0][i])) * 32768;
        ditherError = std::max(ditherError, step);
        changed += d[0][i] != p[0][i];
    }
    EXPECT_EQ(roundingError, 0);
    EXPECT_LE(ditherError, 1.5);
    EXPECT_GT(changed, 5000u);
}

// Without dither, float samples round half up to the nearest step and clip at full scale, at every
// integer depth, in both byte orders and in every channel across encoder blocks; FFmpeg's decode
// of the output is compared with the rounding computed here.
TEST(TonquillConvert, RoundsAndClipsExactly) {
    Scratch scratch;
    const int channels = 3, frames = 10000;
    struct Case {
        const char* type;
        const char* format;
        const char* extension;
        int bits;
    };
    for (const Case& c : {Case{"WAVE", "LEI16", "wav", 16}, Case{"WAVE", "LEI24", "wav", 24},
                          Case{"WAVE", "LEI32", "wav", 32}, Case{"AIFF", "BEI24", "aiff", 24}}) {
        SCOPED_TRACE(c.format);
        const double scale = std::ldexp(1.0, c.bits - 1);
        // Half steps either side of zero, near and beyond full scale, then ordinary values that
        // overshoot it by a tenth.
        const std::vector<double> steps{0.5,         -0.5,  1.5,    -1.5,       2.49,        -2.51,
                                        scale - 1.5, scale, -scale, -scale - 1, scale * 1.5, -scale * 3};
        const auto value = [&](int channel, int i) {
            const size_t k = size_t(i) * channels + size_t(channel);
            return k < steps.size() ? float(steps[k] / scale) : float(1.1 * std::sin(i * 0.37 + channel));
        };
        const auto input = scratch / ("values_" + std::to_string(c.bits) + ".wav");
        writeFloatWav(input, 44100, channels, frames, value);
        const auto output = scratch / ("rounded_" + std::string(c.format) + "." + c.extension);
        ASSERT_EQ(runTool(convert({"-f", c.type, "-d", std::string(c.format) + "@44100", "-r", "127",
                                   "--dither", "0", input.string(), output.string()}))
                      .status,
                  0);
        const auto raw = scratch / (output.filename().string() + ".s32");
        ASSERT_EQ(runTool({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", output.string(), "-f", "s32le",
                           "-c:a", "pcm_s32le", raw.string()})
                      .status,
                  0);
        const auto bytes = tqtest::readBytes(raw);
        ASSERT_EQ(bytes.size(), size_t(frames) * channels * 4);
        for (int i = 0; i < frames; ++i)
            for (int channel = 0; channel < channels; ++channel) {
                int32_t got;
                std::memcpy(&got, bytes.data() + (size_t(i) * channels + size_t(channel)) * 4, 4);
                const double expected =
                    std::clamp(std::floor(double(value(channel, i)) * scale + 0.5), -scale, scale - 1);
                ASSERT_EQ(double(got >> (32 - c.bits)), expected) << "frame " << i << " channel " << channel;
            }
    }
}

// Rate conversion keeps a tone's level and frequency: a 1 kHz sine taken from 44.1 to 96 kHz
// matches the same sine computed at 96 kHz away from the ends.
TEST(TonquillConvert, ResamplesAccurately) {
    Scratch scratch;
    const auto input = scratch / "sine_1k_44100_mono_1s.wav";
    const double w = 2 * M_PI * 1000;
    writeFloatWav(input, 44100, 1, 44100, [&](int, int i) { return float(0.5 * std::sin(w * i / 44100)); });
    for (int rate : {48000, 96000, 32000}) {
        SCOPED_TRACE(rate);
        const auto output = scratch / ("out_" + std::to_string(rate) + ".wav");
        ASSERT_EQ(runTool(convert({"-f", "WAVE", "-d", "LEF32@" + std::to_string(rate), "-r", "127",
                                   input.string(), output.string()}))
                      .status,
                  0);
        auto decoded = tqtest::ffmpegDecode(output, 1, scratch.dir);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_NEAR(double(decoded[0].size()), double(rate), 1);
        double worst = 0;
        for (size_t i = size_t(rate / 10); i < decoded[0].size() - size_t(rate / 10); ++i)
            worst = std::max(worst, std::fabs(double(decoded[0][i]) - 0.5 * std::sin(w * double(i) / rate)));
        EXPECT_LT(worst, 1e-4);
    }
}

} // namespace
