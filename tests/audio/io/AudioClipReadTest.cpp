// AudioClip::read: which path a file takes, the Ogg helper's round trip, that its scratch folder
// never outlives the call, and the files either path refuses before any library opens them.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/WaveChunk.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace tq;
using tqtest::runTool;
using tqtest::Scratch;

namespace {

// Points the helper lookup and the temporary directory at folders of the test.
class AudioClipRead : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(scratch / "tmp");
        setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    }
    void useTools(const std::filesystem::path& folder) { setenv("TQ_TOOL_DIR", folder.c_str(), 1); }
    bool scratchLeftBehind() const { return !std::filesystem::is_empty(scratch / "tmp"); }
    std::filesystem::path makeWav(const std::string& name, int channels, double seconds, int rate = 44100) {
        auto file = scratch / name;
        auto made =
            runTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                     file.string(), "synth", std::to_string(seconds), "sine", "440", "sine", "550"});
        EXPECT_EQ(made.status, 0) << made.output;
        return file;
    }
    Scratch scratch;
};

TEST_F(AudioClipRead, extensionChoosesThePath) {
    auto empty = scratch / "no-tools";
    std::filesystem::create_directory(empty);
    useTools(empty);
    auto wav = makeWav("source.wav", 2, 0.1);
    for (const char* name : {"take.OGG", "take.opus", "take.Oga"}) {
        std::filesystem::copy_file(wav, scratch / name);
        try {
            AudioClip::read(scratch / name);
            ADD_FAILURE() << name << " did not take the Ogg path";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), "A bundled audio component is missing. Reinstall Lorvane Brindlewick.")
                << name;
        }
    }
    for (const char* name : {"take.ogg.wav", "take.ogg-backup", "oggfile"}) {
        std::filesystem::copy_file(wav, scratch / name);
        AudioClip clip = AudioClip::read(scratch / name);
        EXPECT_EQ(clip.frames(), 4410) << name;
        EXPECT_EQ(clip.channelCount(), 2u) << name;
    }
    EXPECT_FALSE(scratchLeftBehind());
}

struct OggCase {
    const char* name;
    const char* codec;
    int rate;
    double tolerance; // largest error power relative to the source's
};

void PrintTo(const OggCase& format, std::ostream* out) {
    *out << format.name;
}

class OggRead : public AudioClipRead, public testing::WithParamInterface<OggCase> {};

TEST_P(OggRead, decodesThroughTheHelper) {
    const std::filesystem::path tools = tq::testsupport::binDir();
    if (!std::filesystem::exists(tools / "TonquillOgg")) GTEST_SKIP() << "TonquillOgg is not built";
    useTools(tools);
    const OggCase& format = GetParam();
    auto source = makeWav("source-2ch.wav", 2, 1.0, format.rate);
    auto file = scratch / format.name;
    auto made = runTool(
        {"ffmpeg", "-v", "error", "-i", source.string(), "-c:a", format.codec, "-b:a", "96k", file.string()});
    ASSERT_EQ(made.status, 0) << made.output;

    std::vector<double> fractions;
    AudioClip clip = AudioClip::read(file, [&](double f) { fractions.push_back(f); });
    EXPECT_FALSE(scratchLeftBehind());
    ASSERT_EQ(clip.channelCount(), 2u);
    EXPECT_EQ(clip.rate, format.rate);
    ASSERT_FALSE(fractions.empty());
    EXPECT_EQ(fractions.back(), 1.0);

    EXPECT_EQ(clip.frames(), format.rate); // one second: the encoder's delay and padding trimmed

    // Exactly what the helper decodes, as FFmpeg reads the helper's own output.
    auto decoded = scratch / (std::string(format.name) + ".decoded.wav");
    auto ran = runTool({(tools / "TonquillOgg").string(), "decode", file.string(), decoded.string()});
    ASSERT_EQ(ran.status, 0) << ran.output;
    auto reference = tqtest::ffmpegDecode(decoded, 2, scratch.dir);
    ASSERT_EQ(reference.size(), 2u);
    ASSERT_EQ(clip.frames(), int64_t(reference[0].size()));
    for (size_t c = 0; c < 2; ++c)
        EXPECT_EQ(clip.channel(c), reference[c]) << "channel " << c;

    // And it is the source's sound, within what a lossy codec changes.
    auto original = tqtest::ffmpegDecode(source, 2, scratch.dir);
    double error = 0, power = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < original[c].size() && i < size_t(clip.frames()); ++i) {
            const double d = clip.channel(c)[i] - original[c][i];
            error += d * d;
            power += double(original[c][i]) * original[c][i];
        }
    EXPECT_LT(error / power, format.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Codecs, OggRead,
                         testing::Values(OggCase{"vorbis-44100.ogg", "libvorbis", 44100, 1e-2},
                                         OggCase{"opus-48000.opus", "libopus", 48000, 1e-2}),
                         [](const testing::TestParamInfo<OggCase>& info) {
                             return std::string(info.param.codec);
                         });

TEST_F(AudioClipRead, helperFailureIsThrownAndCleanedUp) {
    const std::filesystem::path tools = tq::testsupport::binDir();
    if (!std::filesystem::exists(tools / "TonquillOgg")) GTEST_SKIP() << "TonquillOgg is not built";
    useTools(tools);
    tqtest::writeBytes(scratch / "bad.ogg", {'b', 'a', 'd', ' ', 'i', 'n', 'p', 'u', 't', '\n'});
    EXPECT_THROW(AudioClip::read(scratch / "bad.ogg"), PluginError);
    EXPECT_THROW(AudioClip::read(scratch / "missing.opus"), PluginError);
    EXPECT_FALSE(scratchLeftBehind());
}

// A FIFO with an audio file's name would hold any read that opens it until something writes to
// it; each path refuses it at once, naming what it is (and the chunk reader passes it by). A read still
// waiting after 20 s is set free (by opening and closing the FIFO's other end) and fails.
TEST_F(AudioClipRead, refusesWhatIsNotARegularFileAtOnce) {
    useTools(tq::testsupport::binDir());
    for (const char* name : {"pipe.wav", "pipe.aiff", "pipe.ogg", "pipe.opus"}) {
        const auto fifo = scratch / name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto read = std::async(std::launch::async, [&]() -> std::string {
            // The chunk reader that follows a read in the window's load finds nothing there.
            if (smallWaveChunk(fifo, "tqaf")) return "a chunk";
            try {
                AudioClip::read(fifo);
                return "read";
            } catch (const std::exception& error) {
                return error.what();
            }
        });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << name << " is still being opened";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(read.get(), "The file could not be read. (not a regular file: a named pipe)") << name;
    }
    EXPECT_THROW(AudioClip::read("/dev/zero"), PluginError);
    EXPECT_FALSE(scratchLeftBehind());
}

// A name that is not UTF-8 is still the file's name, on the platform path and through the Ogg
// helper (whose arguments are text).
TEST_F(AudioClipRead, namesThatAreNotUtf8) {
    const std::filesystem::path tools = tq::testsupport::binDir();
    if (!std::filesystem::exists(tools / "TonquillOgg")) GTEST_SKIP() << "TonquillOgg is not built";
    useTools(tools);
    const auto source = makeWav("source.wav", 1, 0.5);
    const auto wav = scratch / "bad\xff\xfename.wav";
    std::filesystem::copy_file(source, wav);
    EXPECT_EQ(AudioClip::read(wav).frames(), 22050);
    const auto ogg = scratch / "bad\xff\xfename.ogg";
    ASSERT_EQ(
        runTool({"ffmpeg", "-v", "error", "-i", source.string(), "-c:a", "libvorbis", ogg.string()}).status,
        0);
    EXPECT_EQ(AudioClip::read(ogg).frames(), 22050);
    EXPECT_FALSE(scratchLeftBehind());
}

} // namespace
