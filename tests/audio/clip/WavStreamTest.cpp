// AudioClip::writeWav against wav(): the streamed file must hold exactly the bytes of the one built
// in memory, across the block boundaries of the stream, and refusals and failures must leave no
// file behind.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tq;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path dir;
    Folder() {
        const char* base = std::getenv("TQ_TEST_SCRATCH");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tq-wavstream.XXXXXX";
        if (mkdtemp(pattern.data())) dir = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir))
            out.push_back(entry.path().filename().string());
        return out;
    }
};

std::vector<uint8_t> contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Noise with every channel different, plus the values 16-bit conversion must clamp or map.
AudioClip noise(size_t channels, size_t frames) {
    std::vector<Samples> samples(channels, Samples(frames));
    uint32_t seed = 7;
    for (Samples& channel : samples)
        for (float& x : channel) {
            seed = seed * 1664525u + 1013904223u;
            x = float(int32_t(seed)) * (1.2f / 2147483648.0f);
        }
    if (channels && frames >= 4) {
        samples[0][0] = std::nanf("");
        samples[0][1] = 1.0f;
        samples[0][2] = -1.0f;
        samples[0][3] = -1.5f;
    }
    return AudioClip::fromSamples(std::move(samples), 44100);
}

} // namespace

TEST(WavStream, writesTheBytesOfWav) {
    struct Case {
        size_t channels;
        size_t frames;
        bool floatSamples;
        std::optional<std::string> tag;
    };
    // Stereo float spans several 256 KiB blocks and ends in a partial one; the others cover PCM,
    // the extensible header, odd and even tags, an empty tag, and clips with nothing to stream.
    const Case cases[] = {
        {2, 100001, true, std::nullopt},
        {1, 70000, false, std::nullopt},
        {3, 50000, false, std::string("ACN / SN3D")},
        {5, 30001, true, std::string("FuMa")},
        {4, 9, true, std::string("odd")},
        {2, 0, false, std::string()},
        {0, 0, true, std::nullopt},
    };
    Folder folder;
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.channels) + "ch-" + std::to_string(c.frames) + "f-" +
                                  (c.floatSamples ? "float" : "pcm16") +
                                  (c.tag ? "-tag" + std::to_string(c.tag->size()) : "");
        const AudioClip clip = noise(c.channels, c.frames);
        const std::vector<uint8_t> expected = clip.wav(c.floatSamples, c.tag);
        for (auto mode : {AudioClip::WavWrite::atomic, AudioClip::WavWrite::inPlace}) {
            const fs::path file =
                folder.dir / (label + (mode == AudioClip::WavWrite::atomic ? "-atomic.wav" : "-inplace.wav"));
            clip.writeWav(file, c.floatSamples, c.tag, mode);
            EXPECT_TRUE(contents(file) == expected) << file;
        }
    }
    // No temporary sibling is left beside the files.
    for (const std::string& name : folder.names())
        EXPECT_NE(name.front(), '.') << name;
}

TEST(WavStream, replacesAnExistingFile) {
    Folder folder;
    const fs::path file = folder.dir / "replaced.wav";
    writeText(file, std::string(1 << 20, 'x')); // longer than the new file: nothing of it may remain
    const AudioClip clip = noise(2, 1000);
    clip.writeWav(file, true);
    EXPECT_TRUE(contents(file) == clip.wav(true));
    writeText(file, std::string(1 << 20, 'x'));
    clip.writeWav(file, false, std::nullopt, AudioClip::WavWrite::inPlace);
    EXPECT_TRUE(contents(file) == clip.wav(false));
}

TEST(WavStream, refusesBeforeWritingAnything) {
    // One shared buffer for every channel: small in memory, yet over 4 GiB of data as a file.
    const auto buffer = std::make_shared<const Samples>(65540);
    const AudioClip tooLong(std::vector<Channel>(16383, buffer), 48000);
    const AudioClip badRate(noise(1, 10).channels, std::nan(""));
    Folder folder;
    const fs::path kept = folder.dir / "kept.wav";
    writeText(kept, "old contents");
    for (const AudioClip* clip : {&tooLong, &badRate}) {
        for (auto mode : {AudioClip::WavWrite::atomic, AudioClip::WavWrite::inPlace}) {
            EXPECT_THROW(clip->writeWav(folder.dir / "new.wav", true, std::nullopt, mode), PluginError);
            EXPECT_THROW(clip->writeWav(kept, true, std::nullopt, mode), PluginError);
        }
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kept.wav"});
    const std::vector<uint8_t> old = contents(kept);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old contents");
}

TEST(WavStream, reportsWriteFailures) {
    Folder folder;
    writeText(folder.dir / "plain", "a file, not a folder");
    const AudioClip clip = noise(2, 100);
    for (auto mode : {AudioClip::WavWrite::atomic, AudioClip::WavWrite::inPlace}) {
        EXPECT_THROW(clip.writeWav(folder.dir / "plain" / "out.wav", true, std::nullopt, mode), PluginError);
        EXPECT_THROW(clip.writeWav(folder.dir / "missing" / "out.wav", true, std::nullopt, mode),
                     PluginError);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{"plain"});
}
