// AudioClip::read: which path a file takes, the Ogg helper's round trip, and that its scratch
// folder never outlives the call.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

} // namespace
