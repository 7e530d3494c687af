// One direct test per mended fault, at the place where it was mended: the helpers' common PCM
// input, the MP3 front end, the Opus encoder and decoder, the converter's FFmpeg input and the
// application's reader with a playlist in disguise.
#include "encoders/common/PcmInput.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/encoders/EncoderTestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

std::string sine(const ScratchFolder& folder, const std::string& name, int format, int frames = 4800) {
    writeSine(folder / name, 48000, 2, frames, 440, 0.5, -1, format);
    return readFile(folder / name);
}

TEST(CommonPcmInput, RefusesAFileCutShortOfItsHeaderAndKeepsStreamingSizes) {
    ScratchFolder folder;
    const std::string wav = sine(folder, "whole.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string aiff = sine(folder, "whole.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    const size_t data = wav.find("data") + 4;
    std::string streamed = wav;
    // What a streaming writer leaves when it cannot seek back: no promise of a length.
    for (int i = 0; i < 4; ++i)
        streamed[data + size_t(i)] = char(0xFF);
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"whole.wav", wav, true},
        {"streamed-size.wav", streamed, true},
        {"cut-in-half.wav", wav.substr(0, wav.size() / 2), false},
        {"cut-inside-a-sample.wav", wav.substr(0, wav.size() - 1), false},
        {"whole.aiff", aiff, true},
        {"cut-in-half.aiff", aiff.substr(0, aiff.size() / 2), false},
    };
    for (const auto& c : cases) {
        writeFile(folder / c.name, c.bytes);
        PcmInput input;
        EXPECT_EQ(input.open(folder / c.name), c.opens) << c.name;
        if (!c.opens) continue;
        std::vector<float> block(2 * 1024);
        long total = 0;
        for (long got; (got = input.read(block.data(), 1024)) > 0;)
            total += got;
        EXPECT_EQ(total, 4800) << c.name;
    }
}

TEST(CommonPcmInput, RefusesTheBlockHoldingANonFiniteSample) {
    ScratchFolder folder;
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        std::string bytes = sine(folder, "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        std::memcpy(&bytes[bytes.find("data") + 8 + 4 * 3000], &bad, 4);
        writeFile(folder / "bad.wav", bytes);
        PcmInput input;
        ASSERT_TRUE(input.open(folder / "bad.wav"));
        std::vector<float> block(2 * 1024);
        EXPECT_EQ(input.read(block.data(), 1024), 1024) << bad;
        EXPECT_EQ(input.read(block.data(), 1024), -1) << bad;
    }
}

TEST(TonquillMP3NonFinite, ANaNWaveIsRefusedBeforeLameSeesIt) {
    ScratchFolder folder;
    std::string bytes = sine(folder, "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&bytes[bytes.find("data") + 8 + 4 * 100], &nan, 4);
    writeFile(folder / "nan.wav", bytes);
    const RunResult result =
        run({helper("TonquillMP3"), folder / "nan.wav", folder / "out.mp3", "128", "vbr"});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "Cannot read MP3 source.\n");
    EXPECT_FALSE(fs::exists(folder / "out.mp3"));
}

TEST(TonquillOggRates, OpusRefusesARateFarBelowItsOwnAtOnce) {
    ScratchFolder folder;
    writeSine(folder / "1hz.wav", 1, 1, 5, 0.1, 0.5);
    for (const char* codec : {"opus", "vorbis"}) {
        const RunResult result =
            run({helper("TonquillOgg"), codec, folder / "1hz.wav", folder / "out", "96", "vbr", "5"});
        EXPECT_EQ(result.signal, 0) << codec;
        EXPECT_EQ(result.exitCode, 1) << codec;
        EXPECT_FALSE(fs::exists(folder / "out")) << codec;
    }
}

// The Ogg page checksum (polynomial 0x04C11DB7, no reflection), so that a patched page stays valid.
uint32_t oggChecksum(const std::string& page) {
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

TEST(TonquillOggDecode, RefusesAnEndGranuleBeyondWhatItsPagesHold) {
    ScratchFolder folder;
    // Several pages: the last page's position can then only trim, never extend, what the stream holds.
    writeSine(folder / "short.wav", 48000, 1, 96000, 440, 0.5);
    ASSERT_EQ(
        run({helper("TonquillOgg"), "opus", folder / "short.wav", folder / "short.opus", "64", "vbr", "5"})
            .exitCode,
        0);
    std::string bytes = readFile(folder / "short.opus");
    const size_t last = bytes.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    const size_t segments = static_cast<unsigned char>(bytes[last + 26]);
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i)
        length += static_cast<unsigned char>(bytes[last + 27 + i]);
    ASSERT_EQ(last + length, bytes.size());
    const auto checksumOfLastPage = [&] {
        std::string page = bytes.substr(last, length);
        std::memset(&page[22], 0, 4);
        return oggChecksum(page);
    };
    uint32_t stored = 0;
    std::memcpy(&stored, &bytes[last + 22], 4);
    ASSERT_EQ(checksumOfLastPage(), stored) << "the patched page must keep a valid checksum";
    // Ten seconds more than the stream's packets hold.
    uint64_t granule = 0;
    std::memcpy(&granule, &bytes[last + 6], 8);
    granule += 480000;
    std::memcpy(&bytes[last + 6], &granule, 8);
    const uint32_t crc = checksumOfLastPage();
    std::memcpy(&bytes[last + 22], &crc, 4);
    writeFile(folder / "long-granule.opus", bytes);
    const RunResult result =
        run({helper("TonquillOgg"), "decode", folder / "long-granule.opus", folder / "out.wav"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

TEST(TonquillConvertInput, RefusesACafFileCutShortThatOnlyFFmpegOpens) {
    ScratchFolder folder;
    const std::string caf = sine(folder, "whole.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    writeFile(folder / "cut.caf", caf.substr(0, caf.size() / 2));
    const RunResult result =
        run({helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", folder / "cut.caf", folder / "out.wav"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "The audio to convert could not be read.\n");
    EXPECT_FALSE(fs::exists(folder / "out.wav"));
}

timespec accessTime(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
    return info.st_atim;
}

void setOldAccessTime(const std::string& path) {
    // Older than the modification time, so that any read moves it even under relatime.
    const timespec times[2] = {{1000, 0}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ReaderPlaylists, APlaylistNamedWavIsRefusedBeforeTheFileItNamesIsTouched) {
    ScratchFolder folder;
    const std::string target = folder / "target.wav";
    sine(folder, "target.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // This check means something only where reading a file moves its access time.
    setOldAccessTime(target);
    (void)readFile(target);
    if (accessTime(target).tv_sec == 1000) GTEST_SKIP() << "access times are not kept on this file system";

    const std::array<std::string, 2> playlists{
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-VERSION:3\n#EXTINF:10,\n" + target + "\n#EXT-X-ENDLIST\n",
        "ffconcat version 1.0\nfile '" + target + "'\n"};
    for (const std::string& playlist : playlists) {
        writeFile(folder / "playlist.wav", playlist);
        setOldAccessTime(target);
        EXPECT_THROW(importAudioFile(folder / "playlist.wav"), PluginError) << playlist;
        EXPECT_EQ(accessTime(target).tv_sec, 1000) << playlist;
    }
}

} // namespace
} // namespace tq::test
