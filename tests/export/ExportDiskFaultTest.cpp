// Exports onto disks that fill up or refuse writes: every failure names its cause, the helpers'
// own lines stay as they are, and nothing is left at the destination or in the scratch folders.
#include "main/export/AudioEncode.hpp"
#include "export/ExportTestSupport.hpp"
#include "tests/support/FullDisk.hpp"

#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::SpatialFormat;
using tq::testsupport::SmallTmpfs;

class ExportDiskFault : public tqtest::ExportTest {};

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(ExportDiskFault, ACopyAcrossFileSystemsOntoANearlyFullDiskSaysNoSpace) {
    SmallTmpfs disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    disk.fill(64 * 1024);
    AudioExportOptions options;
    options.format = AudioExportFormat::wav;
    options.bits = 16;
    // About 350 kB: encoded in the private TMPDIR on another file system, then copied over.
    const tq::AudioClip clip = tqtest::sineClip(2, 44100, 2.0);
    const auto destination = std::filesystem::path(disk.path()) / "Mix.wav";
    EXPECT_EQ(tqtest::thrownMessage([&] { tq::encodeAudio(clip, SpatialFormat::discrete, options, destination); }),
              "The exported file could not be written. (No space left on device)");
    EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"filler"});
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportDiskFault, AReadOnlyOrForbiddenDestinationIsRefusedBeforeEncoding) {
    SmallTmpfs disk(64 * 1024, true);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const tq::AudioClip clip = tqtest::sineClip(1, 48000, 0.2);
    for (AudioExportFormat format : {AudioExportFormat::wav, AudioExportFormat::flac, AudioExportFormat::mp3,
                                     AudioExportFormat::opus, AudioExportFormat::ogg}) {
        AudioExportOptions options;
        options.format = format;
        EXPECT_EQ(tqtest::thrownMessage([&] {
                      tq::encodeAudio(clip, SpatialFormat::discrete, options,
                                      std::filesystem::path(disk.path()) / ("out." + std::string(tq::ext(format))));
                  }),
                  "The exported file could not be written. (Read-only file system)")
            << tq::ext(format);
    }
    EXPECT_TRUE(entries(disk.path()).empty());
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportDiskFault, EachHelperFailingOnAFullScratchDiskIsToldWithTheCause) {
    SmallTmpfs disk(4 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ::setenv("TMPDIR", disk.path().c_str(), 1);
    // Three seconds of mono float: input.wav and the helper's own input take about 576 kB each.
    const tq::AudioClip clip = tqtest::sineClip(1, 48000, 3.0);
    const size_t input = 48000 * 3 * 4 + 4096;
    const struct {
        AudioExportFormat format;
        size_t intermediate; // the converter's file ahead of the helper
        std::string line;    // how the helper's own message begins
    } cases[] = {
        {AudioExportFormat::wav, 0, "The converted file could not be written: No space left on device."},
        {AudioExportFormat::flac, input * 3 / 4, "The converted file could not be written: No space left on device."},
        {AudioExportFormat::mp3, input, "MP3 encoding failed.\n"},
        {AudioExportFormat::opus, input,
         "Ogg audio processing failed: invalid settings, unsupported stream or damaged input.\n"},
        {AudioExportFormat::ogg, input,
         "Ogg audio processing failed: invalid settings, unsupported stream or damaged input.\n"},
    };
    const auto destination = scratch.dir / "out";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(tq::ext(c.format)));
        AudioExportOptions options;
        options.format = c.format;
        options.bits = 24;
        options.bitrate = 256;
        options.vorbisQuality = 10;
        disk.empty();
        // Room for what comes before the helper, and 16 kB of what it writes.
        disk.fill(input + c.intermediate + 3 * 4096 + 16 * 1024);
        const std::string message = tqtest::thrownMessage(
            [&] { tq::encodeAudio(clip, SpatialFormat::discrete, options, destination); });
        EXPECT_EQ(message.rfind(c.line, 0), 0u) << message;
        EXPECT_NE(message.find("cannot be written: No space left on device ("), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(destination));
        EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"filler"});
    }
}

} // namespace
