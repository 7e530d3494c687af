// Files long enough that reading takes many blocks and maps the channel memory ahead of the
// reader in a second thread, or reads into memory prepared beforehand: every sample must arrive
// where it belongs, and a bad sample near the end must still refuse the file (with the second
// thread still at work).
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/ThreadLimit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tq;

namespace {

// About 2.2 million frames: over 8 MiB per channel, and ending in a partial block.
constexpr size_t kFrames = 2200001;

AudioClip noise(size_t channels) {
    std::vector<Samples> samples(channels, Samples(kFrames));
    uint32_t seed = 11;
    for (Samples& channel : samples)
        for (float& x : channel) {
            seed = seed * 1664525u + 1013904223u;
            x = float(int32_t(seed)) * (0.9f / 2147483648.0f);
        }
    return AudioClip::fromSamples(std::move(samples), 48000);
}

} // namespace

TEST(LongRead, everySampleInPlace) {
    tqtest::Scratch scratch;
    for (size_t channels : {1, 2, 3}) {
        const AudioClip clip = noise(channels);
        const auto file = scratch / ("noise-" + std::to_string(channels) + "ch-2200001f-f32.wav");
        clip.writeWav(file, true);
        // Fresh memory, prepared memory of the right shape, and prepared memory that does not fit
        // (one channel too many, one frame too short) and must be passed over.
        std::vector<std::pair<std::string, std::vector<Samples>>> storages = {
            {"fresh", {}},
            {"prepared", mappedChannels(channels, kFrames)},
            {"extra channel", mappedChannels(channels + 1, kFrames)},
            {"too short", mappedChannels(channels, kFrames - 1)},
        };
        for (auto& [name, storage] : storages) {
            const AudioClip back = importAudioFile(file, std::move(storage));
            ASSERT_EQ(back.channelCount(), channels) << name;
            for (size_t c = 0; c < channels; ++c) {
                ASSERT_EQ(back.channel(c).size(), kFrames);
                EXPECT_EQ(std::memcmp(back.channel(c).data(), clip.channel(c).data(), kFrames * 4), 0)
                    << channels << " channels, channel " << c << ", " << name;
            }
        }
        std::filesystem::remove(file);
    }
}

TEST(LongRead, lateNonFiniteSampleRefusesTheFile) {
    tqtest::Scratch scratch;
    for (float bad : {std::nanf(""), INFINITY}) {
        const AudioClip clip = noise(2);
        Samples right = clip.channel(1);
        right[kFrames - 3] = bad;
        const AudioClip damaged(
            std::vector<Channel>{clip.channels[0], std::make_shared<const Samples>(right)}, 48000);
        const auto file = scratch / "noise-2ch-late-bad-sample.wav";
        damaged.writeWav(file, true);
        try {
            importAudioFile(file);
            ADD_FAILURE() << "read a file holding " << bad;
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), corruptFileError().code());
        }
    }
}

// Reading through a file on several threads when the system grants fewer (a limit on threads, here
// a task control group allowing one more than the process runs): the threads that could be had, or
// one, read it all, as the same read without the limit does; nothing fails for want of a thread.
TEST(LongRead, aThreadLimitStillReadsTheWholeFile) {
    tqtest::Scratch scratch;
    const auto wav = scratch / "noise-2ch.wav";
    noise(2).writeWav(wav, true);
    const auto alac = scratch / "noise-2ch.m4a";
    ASSERT_EQ(tqtest::runTool({"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "alac", alac.string()}).status, 0);
    for (const auto& file : {wav, alac}) {
        SCOPED_TRACE(file.filename().string());
        const AudioFileShape unlimited = scanAudioFile(file);
        ASSERT_EQ(unlimited.frames, int64_t(kFrames));
        for (int extra : {0, 1}) {
            const testsupport::ThreadLimit limit(extra);
            if (!limit.active()) GTEST_SKIP() << "no task control group can be made here";
            const AudioFileShape limited = scanAudioFile(file);
            EXPECT_EQ(limited.frames, unlimited.frames) << extra << " more threads";
            EXPECT_EQ(limited.channels, 2) << extra << " more threads";
        }
    }
}
