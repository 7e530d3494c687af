// Lossy exports hold exactly the source's length: each container's own fields trim the encoder's
// delay and padding (the MP4 edit list, the LAME tag, Opus pre-skip and end granule, Vorbis end
// granule), checked with FFmpeg's decoder and the program's own reader.
#include "export/ExportTestSupport.hpp"
#include "main/export/AudioEncode.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <cmath>
#include <string>

namespace {

using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::SpatialFormat;
using LossyExportLength = tqtest::ExportTest;

// ffprobe's count of the stream's frames from the container (what a player is told to play).
long long containerFrames(const std::filesystem::path& file) {
    const auto result = tqtest::runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=duration_ts", "-of", "csv=p=0", file.string()});
    return result.status == 0 ? std::stoll(result.output) : -1;
}

TEST_F(LossyExportLength, EveryLossyFormatDecodesToTheSourcesLengthAt441And48kHz) {
    for (const int rate : {44100, 48000}) {
        // Two seconds and 77 frames: a whole number of no codec's frames.
        const long long frames = 2LL * rate + 77;
        const tq::AudioClip clip = tqtest::sineClip(2, rate, double(frames) / rate);
        ASSERT_EQ(clip.frames(), frames);
        for (const AudioExportFormat format : {AudioExportFormat::aac, AudioExportFormat::mp3,
                                               AudioExportFormat::opus, AudioExportFormat::ogg}) {
            const std::string what = std::string(tq::rawValue(format)) + " at " + std::to_string(rate);
            AudioExportOptions options;
            options.format = format;
            options.bitrate = 128;
            const auto out = scratch / ("out-" + std::to_string(rate) + "." + std::string(tq::ext(format)));
            ASSERT_EQ(
                tqtest::thrownMessage([&] { tq::encodeAudio(clip, SpatialFormat::discrete, options, out); }),
                "")
                << what;
            // Opus is always written at 48 kHz: the source's length at that rate.
            const double expected =
                format == AudioExportFormat::opus ? double(frames) * 48000 / rate : frames;
            if (format == AudioExportFormat::aac) {
                // FFmpeg's own decoder drops the priming but plays the last AAC frame whole; the
                // edit list it reads states the length, which the program's reader keeps to.
                EXPECT_EQ(containerFrames(out), frames) << what;
            } else {
                EXPECT_LT(
                    std::fabs(double(tqtest::ffmpegDecode(out, 2, scratch.dir).at(0).size()) - expected), 1)
                    << what;
            }
            if (format == AudioExportFormat::aac || format == AudioExportFormat::mp3) {
                EXPECT_EQ(tq::importAudioFile(out).frames(), frames) << what;
            }
        }
    }
}

} // namespace
