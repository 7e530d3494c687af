// The source format of files made by sox, flac, lame and ffmpeg, checked against what ffprobe and
// mediainfo report for the same files; the iXML track names; the summary texts and the coding.
#include "main/analysis/SourceAudioFormat.hpp"
#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/ToolRun.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

using tq::SourceAudioFormat;
using tqtest::runTool;

namespace {

nlohmann::json ffprobe(const std::filesystem::path& file) {
    const auto result = runTool(
        {"ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format", file.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    return nlohmann::json::parse(result.output);
}

// ffprobe's bit rate for the file: the audio stream's own, else the container's.
double probedBitrate(const nlohmann::json& probe) {
    const auto& stream = probe["streams"][0];
    if (stream.contains("bit_rate")) return std::stod(stream["bit_rate"].get<std::string>());
    return std::stod(probe["format"]["bit_rate"].get<std::string>());
}

double mediainfoBitrate(const std::filesystem::path& file) {
    const auto result = runTool({"mediainfo", "--Inform=Audio;%BitRate%", file.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    return std::stod(result.output);
}

void make(const std::vector<std::string>& command) {
    const auto result = runTool(command);
    ASSERT_EQ(result.status, 0) << command[0] << ": " << result.output;
}

// Appends a chunk to a RIFF/WAVE file and fixes the RIFF size.
void appendChunk(const std::filesystem::path& file, const char* id, const std::string& body) {
    auto bytes = tqtest::readBytes(file);
    bytes.insert(bytes.end(), id, id + 4);
    const uint32_t size = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(size >> (8 * i)));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() % 2) bytes.push_back(0);
    const uint32_t riff = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    tqtest::writeBytes(file, bytes);
}

std::string trackList(const std::vector<std::pair<std::string, std::string>>& tracks) {
    std::string xml = "<?xml version=\"1.0\"?><BWFXML><TRACK_LIST>";
    for (const auto& [index, name] : tracks)
        xml += "<TRACK><INTERLEAVE_INDEX>" + index + "</INTERLEAVE_INDEX><NAME>" + name + "</NAME></TRACK>";
    return xml + "</TRACK_LIST></BWFXML>";
}

} // namespace

TEST(SourceAudioFormatRead, LinearPcmWaveFiles) {
    tqtest::Scratch scratch;
    struct Case {
        std::string name;
        std::vector<std::string> soxFormat;
        double rate;
        int64_t channels, bits;
        bool floating;
        std::string summary;
    };
    const Case cases[] = {
        {"pcm16-44100-stereo.wav", {"-b", "16"}, 44100, 2, 16, false, "44.1 kHz · 16-bit PCM · 1411.2 kb/s"},
        {"pcm24-48000-mono.wav", {"-b", "24"}, 48000, 1, 24, false, "48 kHz · 24-bit PCM · 1152.0 kb/s"},
        {"float32-44100-stereo.wav",
         {"-e", "floating-point", "-b", "32"},
         44100,
         2,
         32,
         true,
         "44.1 kHz · 32-bit float · 2822.4 kb/s"},
        {"pcm16-96000-stereo.aiff", {"-b", "16"}, 96000, 2, 16, false, "96 kHz · 16-bit PCM · 3072.0 kb/s"},
        {"pcm8-22050-mono.wav", {"-b", "8"}, 22050, 1, 8, false, "22.05 kHz · 8-bit PCM · 176.4 kb/s"},
    };
    for (const Case& c : cases) {
        const auto file = scratch / c.name;
        std::vector<std::string> command{
            "sox", "-n", "-r", std::to_string(int(c.rate)), "-c", std::to_string(c.channels)};
        command.insert(command.end(), c.soxFormat.begin(), c.soxFormat.end());
        command.insert(command.end(), {file.string(), "synth", "0.2", "sine", "440"});
        make(command);
        const SourceAudioFormat format = SourceAudioFormat::read(file);
        EXPECT_EQ(format.rate, c.rate) << c.name;
        EXPECT_EQ(format.channels, c.channels) << c.name;
        EXPECT_EQ(format.bits, c.bits) << c.name;
        EXPECT_TRUE(format.pcm) << c.name;
        EXPECT_EQ(format.floating, c.floating) << c.name;
        EXPECT_EQ(format.bitrate, double(c.channels) * c.rate * double(c.bits)) << c.name;
        EXPECT_EQ(format.container, c.name.substr(c.name.rfind('.') + 1) == "wav" ? "WAV" : "AIFF");
        EXPECT_EQ(format.summary(), c.summary) << c.name;
        EXPECT_FALSE(format.channelNames) << c.name;
        // ffprobe agrees on rate, channels and sample depth.
        const auto probe = ffprobe(file)["streams"][0];
        EXPECT_EQ(std::stod(probe["sample_rate"].get<std::string>()), c.rate);
        EXPECT_EQ(probe["channels"].get<int64_t>(), c.channels);
        EXPECT_EQ(probe["bits_per_sample"].get<int64_t>(), c.bits);
    }
    // Describing linear PCM never loads FFmpeg (opening a WAV waited for its hundred libraries).
    std::ifstream maps("/proc/self/maps");
    const std::string mapped{std::istreambuf_iterator<char>(maps), {}};
    EXPECT_EQ(mapped.find("libavformat"), std::string::npos);
}

TEST(SourceAudioFormatRead, CompressedFilesTakeTheBitRateFfprobeReports) {
    tqtest::Scratch scratch;
    const auto wav16 = scratch / "pcm16-44100-stereo-3s.wav";
    const auto wav24 = scratch / "pcm24-48000-stereo-2s.wav";
    make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav16.string(), "synth", "3", "sine", "440",
          "sine", "660"});
    make({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", wav24.string(), "synth", "2", "pinknoise"});
    struct Case {
        std::string name;
        std::vector<std::string> command;
        double rate;
        int64_t bits;
        double mediainfoTolerance; // relative; the two tools count container overhead differently
    };
    const Case cases[] = {
        {"flac16-44100.flac",
         {"flac", "-s", "-o", (scratch / "flac16-44100.flac").string(), wav16.string()},
         44100,
         16,
         0.1},
        {"flac24-48000.flac",
         {"flac", "-s", "-o", (scratch / "flac24-48000.flac").string(), wav24.string()},
         48000,
         24,
         0.1},
        {"cbr128-44100.mp3",
         {"lame", "--quiet", "-b", "128", wav16.string(), (scratch / "cbr128-44100.mp3").string()},
         44100,
         0,
         0},
        {"vbr-v2-48000.mp3",
         {"lame", "--quiet", "-V", "2", wav24.string(), (scratch / "vbr-v2-48000.mp3").string()},
         48000,
         0,
         0.03},
        {"vorbis-q4-44100.ogg",
         {"ffmpeg", "-v", "error", "-i", wav16.string(), "-c:a", "libvorbis", "-q:a", "4",
          (scratch / "vorbis-q4-44100.ogg").string()},
         44100,
         0,
         0},
        {"aac96-44100.m4a",
         {"ffmpeg", "-v", "error", "-i", wav16.string(), "-c:a", "aac", "-b:a", "96k",
          (scratch / "aac96-44100.m4a").string()},
         44100,
         0,
         0.05},
    };
    for (const Case& c : cases) {
        make(c.command);
        const auto file = scratch / c.name;
        const SourceAudioFormat format = SourceAudioFormat::read(file);
        EXPECT_EQ(format.rate, c.rate) << c.name;
        EXPECT_EQ(format.channels, 2) << c.name;
        EXPECT_FALSE(format.pcm) << c.name;
        EXPECT_FALSE(format.floating) << c.name;
        EXPECT_EQ(format.bits, c.bits) << c.name;
        EXPECT_EQ(format.depth(), "N/A (compressed)") << c.name;
        ASSERT_TRUE(format.bitrate) << c.name;
        EXPECT_EQ(*format.bitrate, probedBitrate(ffprobe(file))) << c.name;
        EXPECT_NEAR(*format.bitrate, mediainfoBitrate(file), c.mediainfoTolerance * *format.bitrate)
            << c.name;
        EXPECT_EQ(format.container, c.name.substr(c.name.rfind('.') + 1) == "m4a"   ? "M4A"
                                    : c.name.substr(c.name.rfind('.') + 1) == "ogg" ? "OGG"
                                    : c.name.substr(c.name.rfind('.') + 1) == "mp3" ? "MP3"
                                                                                    : "FLAC");
    }
}

TEST(SourceAudioFormatRead, NamesAndFailures) {
    tqtest::Scratch scratch;
    const auto bare = scratch / "pcm16-8000-mono-no-extension";
    make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-t", "wav", bare.string(), "synth", "0.1",
          "sine", "300"});
    EXPECT_EQ(SourceAudioFormat::read(bare).container, "");
    EXPECT_EQ(SourceAudioFormat::read(bare).summary(), "8 kHz · 16-bit PCM · 128.0 kb/s");

    EXPECT_THROW(SourceAudioFormat::read(scratch / "missing.wav"), tq::FileError);
    const auto text = scratch / "notes.wav";
    tqtest::writeBytes(text, std::vector<uint8_t>(200, 'x'));
    EXPECT_THROW(SourceAudioFormat::read(text), tq::FileError);
}

TEST(SourceAudioFormatRead, TrackNamesFromIxml) {
    tqtest::Scratch scratch;
    const auto file = scratch / "pcm16-48000-stereo-ixml.wav";
    make({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file.string(), "synth", "0.1", "sine", "440"});
    appendChunk(file, "iXML", trackList({{"2", "Boom"}, {"1", "Lav"}}));
    EXPECT_EQ(SourceAudioFormat::read(file).channelNames, (std::vector<std::string>{"Lav", "Boom"}));

    using Names = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::string xml;
        Names expected;
    };
    const Case cases[] = {
        {"out of range and non-numeric indexes are skipped",
         trackList({{"0", "zero"}, {"3", "three"}, {"x", "text"}, {" 1", "spaced"}, {"2", "R"}}),
         Names{{"", "R"}}},
        {"the later of two tracks wins", trackList({{"1", "first"}, {"1", "second"}}), Names{{"second", ""}}},
        {"no tracks gives empty names", "<BWFXML><TRACK_LIST/></BWFXML>", Names{{"", ""}}},
        {"another root gives empty names", "<OTHER><TRACK_LIST/></OTHER>", Names{{"", ""}}},
        {"malformed XML gives none", "<BWFXML><TRACK_LIST>", std::nullopt},
        {"a name's text is all its text", trackList({{"+1", "A<B>b</B>c"}}), Names{{"Abc", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SourceAudioFormat::trackNames(c.xml, 2), c.expected) << c.what;
}

TEST(SourceAudioFormatCoding, RoundTripAndRequiredKeys) {
    SourceAudioFormat format;
    format.rate = 44100;
    format.channels = 2;
    format.bits = 16;
    format.pcm = true;
    format.bitrate = 1411200;
    format.container = "WAV";
    format.channelNames = std::vector<std::string>{"L", ""};
    const auto coded = format.toJson();
    std::vector<std::string> keys;
    for (const auto& item : coded.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"rate", "channels", "bits", "floating", "pcm", "bitrate",
                                              "container", "channelNames"}));
    EXPECT_EQ(SourceAudioFormat::fromJson(coded), format);

    nlohmann::ordered_json bare = coded;
    bare.erase("bitrate");
    bare.erase("channelNames");
    bare["extra"] = 1;
    const SourceAudioFormat decoded = SourceAudioFormat::fromJson(bare);
    EXPECT_FALSE(decoded.bitrate);
    EXPECT_FALSE(decoded.channelNames);

    for (const char* key : {"rate", "channels", "bits", "floating", "pcm", "container"}) {
        nlohmann::ordered_json missing = coded;
        missing.erase(key);
        EXPECT_THROW(SourceAudioFormat::fromJson(missing), tq::PluginError) << key;
        nlohmann::ordered_json mistyped = coded;
        mistyped[key] = nlohmann::ordered_json::array();
        EXPECT_THROW(SourceAudioFormat::fromJson(mistyped), tq::PluginError) << key;
    }

    // Whole numbers are read at full width: beyond 64 bits is the wrong kind, never a wrap.
    for (const char* text : {"9223372036854775808", "18446744073709551617", "1e30"}) {
        nlohmann::ordered_json wide = coded;
        wide["channels"] = nlohmann::ordered_json::parse(text);
        EXPECT_THROW(SourceAudioFormat::fromJson(wide), tq::PluginError) << text;
    }
    nlohmann::ordered_json exact = coded;
    exact["bits"] = nlohmann::ordered_json::parse("9223372036854775807");
    EXPECT_EQ(SourceAudioFormat::fromJson(exact).bits, std::numeric_limits<int64_t>::max());

    // Rates that are not finite read as unknown.
    nlohmann::ordered_json hostile = coded;
    hostile["rate"] = std::numeric_limits<double>::quiet_NaN();
    hostile["bitrate"] = std::numeric_limits<double>::infinity();
    const SourceAudioFormat unknown = SourceAudioFormat::fromJson(hostile);
    EXPECT_FALSE(unknown.bitrate);
    EXPECT_EQ(unknown.summary(), "Sample rate unknown \u00B7 16-bit PCM \u00B7 Bitrate unknown");
}

// QCoreApplication takes LC_NUMERIC from the environment; the summary still uses a full stop.
TEST(SourceAudioFormatCoding, SummaryIgnoresTheNumericLocale) {
    tqtest::Scratch scratch;
    make({"localedef", "-i", "de_DE", "-f", "UTF-8", (scratch / "de_DE.UTF-8").string()});
    ASSERT_EQ(setenv("LOCPATH", scratch.path().c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    EXPECT_STREQ(check, "0,5"); // the locale really is in force

    SourceAudioFormat format;
    format.rate = 44100;
    format.channels = 2;
    format.bits = 24;
    format.pcm = true;
    format.bitrate = 2116800;
    const std::string summary = format.summary();
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    EXPECT_EQ(summary, "44.1 kHz · 24-bit PCM · 2116.8 kb/s");
}
