// FFmpeg is loaded when a file first needs it: the program does not link it, files that libsndfile
// reads never load it, and a file that needs it is refused with the reason when it cannot be
// loaded (a child process of this test, whose library path leads to damaged FFmpeg libraries).
#include "ToolRun.hpp"
#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/AudioFileReader.hpp"
#include "platform/audiofile/FFmpegCalls.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using tqtest::runTool;
using tqtest::Scratch;

namespace {

std::string soname(const char* library, int major) {
    return "lib" + std::string(library) + ".so." + std::to_string(major);
}

bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

// The libraries a program names to the dynamic loader.
std::string needed(const std::string& program) {
    return runTool({"readelf", "-d", program}).output;
}

// A stereo tone as WAV (libsndfile reads it) and as MP3 (only FFmpeg does), made by sox and lame.
std::pair<std::filesystem::path, std::filesystem::path> makeFiles(const Scratch& scratch) {
    const auto wav = scratch / "tone.wav", mp3 = scratch / "tone.mp3";
    EXPECT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "0.3", "sine",
                       "440"})
                  .status,
              0);
    EXPECT_EQ(runTool({"lame", "--quiet", wav.string(), mp3.string()}).status, 0);
    return {wav, mp3};
}

} // namespace

TEST(FFmpegLoading, TheProgramAndTheReaderDoNotLinkFFmpeg) {
    const std::string avformat = soname("avformat", LIBAVFORMAT_VERSION_MAJOR);
    const std::string program = needed(tq::testsupport::binDir() + "/Marrowdeck");
    ASSERT_NE(program.find("NEEDED"), std::string::npos) << program;
    EXPECT_EQ(program.find("libavformat"), std::string::npos) << program;
    EXPECT_EQ(program.find("libavcodec"), std::string::npos) << program;
    EXPECT_EQ(needed("/proc/self/exe").find("libavformat"), std::string::npos);

    Scratch scratch;
    const auto [wav, mp3] = makeFiles(scratch);
    // The WAV is libsndfile's: FFmpeg stays out of the process (unless an earlier test of this
    // process, run as a whole, read a file that needed it).
    const bool loadedBefore = mapped(avformat);
    const auto wavReader = tq::AudioFileReader::open(wav);
    EXPECT_STREQ(wavReader->backend(), "sndfile");
    if (!loadedBefore) {
        EXPECT_FALSE(mapped(avformat));
    }
    // The MP3 loads it.
    const auto mp3Reader = tq::AudioFileReader::open(mp3);
    EXPECT_STREQ(mp3Reader->backend(), "ffmpeg");
    EXPECT_TRUE(mapped(avformat));
    EXPECT_NE(tq::ffmpeg::calls(), nullptr);
}

// Runs in the child that the next test starts, with damaged FFmpeg libraries first on its path.
TEST(FFmpegLoadingChild, RefusesWhatNeedsFFmpegAndReadsTheRest) {
    const char* folder = std::getenv("TQ_FFMPEG_TEST_FILES");
    if (!folder) GTEST_SKIP() << "run by FFmpegLoading.AFileIsRefusedWithTheReasonWhenFFmpegCannotLoad";
    const std::filesystem::path files(folder);
    EXPECT_STREQ(tq::AudioFileReader::open(files / "tone.wav")->backend(), "sndfile");
    try {
        tq::AudioFileReader::open(files / "tone.mp3");
        ADD_FAILURE() << "the MP3 was read without FFmpeg";
    } catch (const tq::FileError& error) {
        EXPECT_NE(std::string(error.what()).find("FFmpeg could not be loaded"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(tq::ffmpeg::calls(), nullptr);
    EXPECT_NE(tq::ffmpeg::loadFailure().find("FFmpeg could not be loaded"), std::string::npos);
}

TEST(FFmpegLoading, AFileIsRefusedWithTheReasonWhenFFmpegCannotLoad) {
    Scratch scratch;
    makeFiles(scratch);
    const auto libraries = scratch / "libraries";
    std::filesystem::create_directory(libraries);
    for (const std::string& name :
         {soname("avutil", LIBAVUTIL_VERSION_MAJOR), soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
          soname("avformat", LIBAVFORMAT_VERSION_MAJOR)})
        std::ofstream(libraries / name) << "not a library";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto child = runTool({"env", "LD_LIBRARY_PATH=" + libraries.string(),
                                "TQ_FFMPEG_TEST_FILES=" + scratch.dir.string(), self,
                                "--gtest_filter=FFmpegLoadingChild.*"});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}
