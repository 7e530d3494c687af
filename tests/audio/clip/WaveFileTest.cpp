// The WAV writer's exact bytes and the bounded chunk reader, on small files written here.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/WaveChunk.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace tq;

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}
std::string text(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}
int16_t s16(const std::vector<uint8_t>& b, size_t at) {
    return int16_t(u16(b, at));
}

AudioClip silence(int channels, int64_t frames, double rate = 44100) {
    return AudioClip::fromSamples(
        std::vector<Samples>(static_cast<size_t>(channels), Samples(static_cast<size_t>(frames))), rate);
}

class ScratchFolder : public tq::testsupport::ScratchFolder {
  public:
    ScratchFolder() : tq::testsupport::ScratchFolder("tq-wave."), dir(path()) {}
    std::filesystem::path write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir / name;
    }
    std::filesystem::path dir;
};

void appendChunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& body,
                 uint32_t size) {
    file.insert(file.end(), id, id + 4);
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(size >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
}

TEST(WavBytes, monoHeaderFields) {
    const AudioClip clip = silence(1, 3);
    const auto pcm = clip.wav(false);
    ASSERT_EQ(pcm.size(), 50u);
    EXPECT_EQ(text(pcm, 0, 4), "RIFF");
    EXPECT_EQ(u32(pcm, 4), 42u);
    EXPECT_EQ(text(pcm, 8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(pcm, 16), 16u);
    EXPECT_EQ(u16(pcm, 20), 1);
    EXPECT_EQ(u16(pcm, 22), 1);
    EXPECT_EQ(u32(pcm, 24), 44100u);
    EXPECT_EQ(u32(pcm, 28), 88200u);
    EXPECT_EQ(u16(pcm, 32), 2);
    EXPECT_EQ(u16(pcm, 34), 16);
    EXPECT_EQ(text(pcm, 36, 4), "data");
    EXPECT_EQ(u32(pcm, 40), 6u);

    const auto floats = clip.wav(true);
    ASSERT_EQ(floats.size(), 56u);
    EXPECT_EQ(u32(floats, 4), 48u);
    EXPECT_EQ(u16(floats, 20), 3);
    EXPECT_EQ(u16(floats, 32), 4);
    EXPECT_EQ(u32(floats, 28), 176400u);
    EXPECT_EQ(u16(floats, 34), 32);
    EXPECT_EQ(u32(floats, 40), 12u);

    // The rate is truncated; a clip without channels is an empty 16-byte form.
    EXPECT_EQ(u32(AudioClip(clip.channels, 22050.9).wav(true), 24), 22050u);
    const auto none = AudioClip({}, 44100).wav(false);
    ASSERT_EQ(none.size(), 44u);
    EXPECT_EQ(u16(none, 22), 0);
    EXPECT_EQ(u32(none, 28), 0u);
    EXPECT_EQ(u16(none, 32), 0);
    EXPECT_EQ(u32(none, 40), 0u);
}

TEST(WavBytes, extensibleFormFromThreeChannels) {
    static const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    for (bool floatSamples : {false, true}) {
        const auto bytes = silence(4, 2).wav(floatSamples);
        const uint32_t sampleBytes = floatSamples ? 4 : 2;
        EXPECT_EQ(u32(bytes, 16), 40u);
        EXPECT_EQ(u16(bytes, 20), 65534);
        EXPECT_EQ(u16(bytes, 22), 4);
        EXPECT_EQ(u16(bytes, 32), 4 * sampleBytes);
        EXPECT_EQ(u16(bytes, 36), 22);
        EXPECT_EQ(u16(bytes, 38), 8 * sampleBytes);
        EXPECT_EQ(u32(bytes, 40), 0u);
        EXPECT_EQ(u32(bytes, 44), floatSamples ? 3u : 1u);
        EXPECT_EQ(std::memcmp(bytes.data() + 48, tail, 12), 0);
        EXPECT_EQ(text(bytes, 60, 4), "data");
        EXPECT_EQ(u32(bytes, 64), 2 * 4 * sampleBytes);
        EXPECT_EQ(u32(bytes, 4), 60 + 2 * 4 * sampleBytes);
        EXPECT_EQ(bytes.size(), 68 + 2 * 4 * sampleBytes);
    }
    EXPECT_EQ(u32(silence(2, 2).wav(true), 16), 16u);
}

TEST(WavBytes, privateChunkWithPadByte) {
    const AudioClip clip = silence(2, 5);
    const auto plain = clip.wav(true);
    const auto tagged = clip.wav(true, "ACN / N3D");
    EXPECT_EQ(u32(tagged, 4), u32(plain, 4) + 18);
    EXPECT_EQ(text(tagged, 36, 4), "tqaf");
    EXPECT_EQ(u32(tagged, 40), 9u);
    EXPECT_EQ(text(tagged, 44, 9), "ACN / N3D");
    EXPECT_EQ(tagged[53], 0);
    EXPECT_EQ(text(tagged, 54, 4), "data");

    const auto even = clip.wav(false, "ACN / SN3D");
    EXPECT_EQ(u32(even, 40), 10u);
    EXPECT_EQ(text(even, 54, 4), "data");
    const auto empty = clip.wav(false, "");
    EXPECT_EQ(text(empty, 36, 4), "tqaf");
    EXPECT_EQ(u32(empty, 40), 0u);
    EXPECT_EQ(text(empty, 44, 4), "data");
    // After the extensible format chunk.
    EXPECT_EQ(text(silence(4, 1).wav(true, "FuMa / WXYZ (first order)"), 60, 4), "tqaf");
}

TEST(WavBytes, samplesInterleavedAndConverted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> in{1.0f, -1.0f, 0.5f, -0.5f, nan, 2.0f, -2.0f, 0.0f, -0.0f, 0.99999f, -1e-9f};
    const std::vector<int16_t> out{32767, -32768, 16383, -16384, 32767, 32767, -32768, 0, 0, 32766, 0};
    const auto bytes = AudioClip::fromSamples({in}, 8000).wav(false);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(s16(bytes, 44 + 2 * i), out[i]) << in[i];

    const AudioClip stereo = AudioClip::fromSamples({Samples{0.1f, 0.2f}, Samples{-0.3f, nan}}, 8000);
    const auto floats = stereo.wav(true);
    const float expected[] = {0.1f, -0.3f, 0.2f, nan};
    EXPECT_EQ(std::memcmp(floats.data() + 44, expected, sizeof expected), 0);
}

TEST(WavBytes, refusesHeadersThatWouldWrap) {
    // One shared buffer for every channel keeps these clips small in memory while their data would
    // pass the 4 GiB a RIFF size can state.
    auto wide = [](size_t channels, size_t frames) {
        auto buffer = std::make_shared<const Samples>(frames);
        return AudioClip(std::vector<Channel>(channels, buffer), 48000);
    };
    EXPECT_THROW(wide(16383, 65540).wav(true), PluginError); // 16383 * 4 * 65540 bytes > 4 GiB
    EXPECT_NO_THROW(wide(16383, 100).wav(true));
    EXPECT_THROW(wide(32767, 65538).wav(false), PluginError);
    EXPECT_THROW(wide(16384, 1).wav(true), PluginError); // block align above 65535
    EXPECT_THROW(wide(65536, 1).wav(false), PluginError);
    for (double rate : {-1.0, 4294967296.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(AudioClip(silence(1, 1).channels, rate).wav(false), PluginError) << rate;
    EXPECT_THROW(AudioClip(silence(2, 1).channels, 2147483648.0).wav(true), PluginError); // byte rate
    try {
        wide(16383, 65540).wav(true);
    } catch (const PluginError& error) {
        EXPECT_NE(std::string(error.what()).find("4 GiB"), std::string::npos) << error.what();
    }
}

TEST(SmallWaveChunk, findsChunksWithinTheFile) {
    ScratchFolder scratch;
    const auto tagged = scratch.write("2ch-tag9.wav", silence(2, 5).wav(true, "ACN / N3D"));
    EXPECT_EQ(smallWaveChunk(tagged, "tqaf"),
              (std::vector<uint8_t>{'A', 'C', 'N', ' ', '/', ' ', 'N', '3', 'D'}));
    EXPECT_EQ(smallWaveChunk(tagged, "data")->size(), 40u);
    EXPECT_FALSE(smallWaveChunk(tagged, "LIST").has_value());
    EXPECT_FALSE(smallWaveChunk(scratch.write("untagged.wav", silence(1, 2).wav(false)), "tqaf").has_value());
    EXPECT_EQ(smallWaveChunk(scratch.write("empty-tag.wav", silence(1, 2).wav(false, "")), "tqaf"),
              std::vector<uint8_t>{});

    // An odd-sized chunk before the wanted one is skipped with its pad byte.
    std::vector<uint8_t> odd{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    appendChunk(odd, "junk", {1, 2, 3, 0}, 3);
    appendChunk(odd, "tqaf", {'x', 'y'}, 2);
    EXPECT_EQ(smallWaveChunk(scratch.write("odd-junk.wav", odd), "tqaf"), (std::vector<uint8_t>{'x', 'y'}));

    // Not RIFF/WAVE, a size running past the end, a short file, a missing file.
    std::vector<uint8_t> rifx = odd;
    rifx[3] = 'X';
    EXPECT_FALSE(smallWaveChunk(scratch.write("rifx.wav", rifx), "tqaf").has_value());
    std::vector<uint8_t> rf64 = odd;
    std::memcpy(rf64.data(), "RF64", 4);
    EXPECT_FALSE(smallWaveChunk(scratch.write("rf64.wav", rf64), "tqaf").has_value());
    std::vector<uint8_t> avi = odd;
    std::memcpy(avi.data() + 8, "AVI ", 4);
    EXPECT_FALSE(smallWaveChunk(scratch.write("avi.wav", avi), "tqaf").has_value());
    std::vector<uint8_t> overrun{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    appendChunk(overrun, "tqaf", {'a', 'b'}, 3);
    EXPECT_FALSE(smallWaveChunk(scratch.write("overrun.wav", overrun), "tqaf").has_value());
    std::vector<uint8_t> skipOverrun{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    appendChunk(skipOverrun, "junk", {1}, 0xFFFFFFF0u);
    appendChunk(skipOverrun, "tqaf", {'a', 'b'}, 2);
    EXPECT_FALSE(smallWaveChunk(scratch.write("skip-overrun.wav", skipOverrun), "tqaf").has_value());
    EXPECT_FALSE(smallWaveChunk(scratch.write("short.wav", {'R', 'I', 'F', 'F'}), "tqaf").has_value());
    EXPECT_FALSE(smallWaveChunk(scratch.dir / "missing.wav", "tqaf").has_value());
    EXPECT_FALSE(smallWaveChunk(scratch.dir, "tqaf").has_value());
}

TEST(SmallWaveChunk, readsUpToSixteenMebibytes) {
    ScratchFolder scratch;
    for (uint32_t size : {16777216u, 16777217u}) {
        std::vector<uint8_t> file{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        appendChunk(file, "big ", std::vector<uint8_t>(size, 7), size);
        const auto body = smallWaveChunk(scratch.write("big-" + std::to_string(size) + ".wav", file), "big ");
        EXPECT_EQ(body.has_value(), size == 16777216u) << size;
        if (body) {
            EXPECT_EQ(body->size(), size);
        }
    }
}

} // namespace
