// The take writer: limits, mapping, chunks, failures and the file as third-party readers see it,
// and the recording self-test.
#include "main/devices/RecordingSink.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

using testsupport::runProcess;
using testsupport::ScratchFolder;

// A non-interleaved input of `channels` channels at `rate`: channel c holds `value(c, frame)`.
template <class Value>
std::unique_ptr<PcmBuffer> inputBuffer(std::uint32_t channels, std::uint32_t frames, Value value,
                                       double rate = 48000) {
    // Room for one frame at least: a device's empty buffer still has its data pointers.
    auto buffer =
        std::make_unique<PcmBuffer>(PcmFormat::standard(rate, channels), std::max<std::uint32_t>(frames, 1));
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < channels; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            buffer->channel(c)[i] = value(c, i);
    return buffer;
}

std::unique_ptr<PcmBuffer> constant(std::uint32_t channels, std::uint32_t frames, float level = 0.5f) {
    return inputBuffer(channels, frames, [level](std::uint32_t, std::uint32_t) { return level; });
}

// The mapping of the first `count` inputs in order.
std::vector<int> firstChannels(int count) {
    std::vector<int> mapping;
    for (int i = 0; i < count; ++i)
        mapping.push_back(i);
    return mapping;
}

std::string take(const ScratchFolder& folder) {
    return folder.path() + "/take.wav";
}

TEST(RecordingSink, LimitIsTheSmallerOfTenMinutesAnd256MiB) {
    ScratchFolder folder("tq-sink.");
    struct Case {
        double rate;
        int channels;
        std::int64_t frames;
    };
    for (const Case& c : {Case{48000, 1, 28800000}, Case{48000, 2, 28800000}, Case{48000, 16, 4194304},
                          Case{96000, 1, 57600000}, Case{96000, 2, 33554432}, Case{96000, 16, 4194304}}) {
        const RecordingSink sink(take(folder), c.rate, firstChannels(c.channels), 600);
        EXPECT_EQ(sink.maxFrames, c.frames) << c.rate << " Hz, " << c.channels << " ch";
    }
}

TEST(RecordingSink, LimitCutsTheBufferThatCrossesItAndIgnoresWhatFollows) {
    ScratchFolder folder("tq-sink.");
    RecordingSink sink(take(folder), 48000, {0}, 0.03);
    ASSERT_EQ(sink.maxFrames, 1440);
    const auto buffer = constant(1, 1024);
    sink.consume(*buffer);
    sink.consume(*buffer);
    sink.consume(*buffer);
    sink.finish();
    EXPECT_EQ(sink.state().frames, 1440);
    EXPECT_FALSE(sink.state().failure);
    const AudioClip clip = AudioClip::read(take(folder));
    EXPECT_EQ(clip.frames(), 1440);
    const auto info = runProcess({"sndfile-info", take(folder)});
    EXPECT_NE(info.output.find("Frames      : 1440"), std::string::npos) << info.output;
}

TEST(RecordingSink, MappingPicksInputsAndRefusesChannelsTheInputLacks) {
    ScratchFolder folder("tq-sink.");
    const auto level = [](std::uint32_t c, std::uint32_t) { return 0.1f * float(c + 1); };
    {
        RecordingSink sink(take(folder), 48000, {2, 3}, 600);
        sink.consume(*inputBuffer(4, 512, level));
        sink.finish();
        const AudioClip clip = AudioClip::read(take(folder));
        ASSERT_EQ(clip.channelCount(), 2u);
        EXPECT_EQ((*clip.channels[0])[100], 0.3f);
        EXPECT_EQ((*clip.channels[1])[100], 0.4f);
    }
    RecordingSink sink(take(folder), 48000, {2, 3}, 600);
    sink.consume(*inputBuffer(2, 512, level));
    EXPECT_EQ(sink.state().failure, "The input format changed during recording.");
    EXPECT_EQ(sink.state().frames, 0);
    // Another rate and interleaved buffers are format changes too.
    for (const PcmFormat& format : {PcmFormat{44100, 4, false, PcmLayout::discreteInOrder},
                                    PcmFormat{48000, 4, true, PcmLayout::discreteInOrder}}) {
        RecordingSink other(take(folder), 48000, {2, 3}, 600);
        PcmBuffer buffer(format, 64);
        other.consume(buffer);
        EXPECT_EQ(other.state().failure, "The input format changed during recording.");
    }
}

TEST(RecordingSink, RefusesImpossibleConfigurations) {
    ScratchFolder folder("tq-sink.");
    const std::vector<int> seventeen = firstChannels(17);
    struct Case {
        double rate;
        std::vector<int> mapping;
    };
    for (const Case& c : {Case{48000, {0, 0}}, Case{48000, {}}, Case{48000, seventeen}, Case{48000, {-1}},
                          Case{0, {0}}, Case{std::numeric_limits<double>::quiet_NaN(), {0}}}) {
        try {
            RecordingSink sink(take(folder), c.rate, c.mapping, 600);
            ADD_FAILURE() << "made a sink of " << c.mapping.size() << " channels at " << c.rate;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Invalid recording channel configuration.");
        }
    }
    try {
        RecordingSink sink(folder.path() + "/missing/take.wav", 48000, {0}, 600);
        ADD_FAILURE() << "made a take in a missing folder";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
    }
}

TEST(RecordingSink, InvalidSampleDropsItsChunkAndStopsTheTake) {
    ScratchFolder folder("tq-sink.");
    RecordingSink sink(take(folder), 48000, {0}, 600);
    // The NaN lies in the second 8192-frame chunk of one buffer.
    sink.consume(*inputBuffer(1, 12000, [](std::uint32_t, std::uint32_t i) {
        return i == 9000 ? std::numeric_limits<float>::quiet_NaN() : 0.25f;
    }));
    EXPECT_EQ(sink.state().frames, 8192);
    EXPECT_EQ(sink.state().failure, "The input supplied invalid samples.");
    sink.consume(*constant(1, 100));
    EXPECT_EQ(sink.state().frames, 8192);
    sink.finish();
    EXPECT_EQ(AudioClip::read(take(folder)).frames(), 8192);
}

TEST(RecordingSink, PeakFollowsTheLastBufferAndClippingSticks) {
    ScratchFolder folder("tq-sink.");
    RecordingSink sink(take(folder), 48000, {0}, 600);
    struct Step {
        float level;
        std::uint32_t frames;
        float peak;
        bool clipped;
    };
    for (const Step& step :
         {Step{0.999f, 64, 0.999f, false}, Step{-0.2f, 64, 0.2f, false}, Step{-1.0f, 64, 1.0f, true},
          Step{0.1f, 64, 0.1f, true}, Step{0.7f, 0, 0.0f, true}}) {
        sink.consume(*constant(1, step.frames, step.level));
        EXPECT_EQ(sink.state().peak, step.peak) << step.level;
        EXPECT_EQ(sink.state().clipped, step.clipped) << step.level;
    }
    RecordingSink exact(folder.path() + "/one.wav", 48000, {0}, 600);
    exact.consume(*constant(1, 8, 1.0f));
    EXPECT_TRUE(exact.state().clipped);
}

TEST(RecordingSink, FloatTakeAsThirdPartyReadersSeeIt) {
    ScratchFolder folder("tq-sink.");
    for (int channels : {1, 2, 3}) {
        const std::string file = folder.path() + "/take-" + std::to_string(channels) + ".wav";
        RecordingSink sink(file, 48000, firstChannels(channels), 600);
        sink.consume(
            *inputBuffer(3, 4800, [](std::uint32_t c, std::uint32_t) { return c == 0 ? 1.1f : -0.25f; }));
        sink.finish();
        const auto info = runProcess({"sndfile-info", file});
        EXPECT_NE(info.output.find("Frames      : 4800"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Channels    : " + std::to_string(channels)), std::string::npos);
        // sox clamps floats to full scale as it reads them, so 1.1 is checked through libsndfile.
        const auto stats = runProcess({"sox", file, "-n", "stats"}, testsupport::ErrorStream::merged);
        EXPECT_NE(stats.output.find("Num samples    4.80k"), std::string::npos) << stats.output;
        EXPECT_NE(stats.output.find("Max level   1.000000"), std::string::npos) << stats.output;
        EXPECT_EQ((*AudioClip::read(file).channels[0])[10], 1.1f);
        const auto probe =
            runProcess({"ffprobe", "-v", "error", "-show_entries",
                        "stream=codec_name,channels,channel_layout", "-of", "default=nw=1", file});
        EXPECT_NE(probe.output.find("codec_name=pcm_f32le"), std::string::npos) << probe.output;
        EXPECT_NE(probe.output.find("channels=" + std::to_string(channels)), std::string::npos)
            << probe.output;
        // From three channels no speaker positions are claimed.
        if (channels == 3) {
            EXPECT_EQ(probe.output.find("channel_layout=3.0"), std::string::npos) << probe.output;
        }
    }
}

TEST(RecordingSink, UnfinishedTakeIsAlreadyReadable) {
    ScratchFolder folder("tq-sink.");
    RecordingSink sink(take(folder), 48000, {0, 1}, 600);
    sink.consume(*constant(2, 1000));
    sink.consume(*constant(2, 500));
    // Not finished: what a killed process leaves behind.
    const auto info = runProcess({"sndfile-info", take(folder)});
    EXPECT_NE(info.output.find("Frames      : 1500"), std::string::npos) << info.output;
    EXPECT_EQ(AudioClip::read(take(folder)).frames(), 1500);
}

TEST(RecordingSelfTest, PassesAndAFailedCheckEndsSilently) {
    testing::internal::CaptureStdout();
    recordingSelfTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PASS: recording channel mapping, float WAV roundtrip, clipping, exact duration limit, stop "
              "isolation and invalid input handling.\n");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hardCheck(false), testing::ExitedWithCode(1), "^$");
}

} // namespace
} // namespace tq
