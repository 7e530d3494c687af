// TonquillMP3 run as the application runs it: a child process with positional arguments, judged
// by its exit code, its message, the frames of the MP3 it writes, and what players make of them.

#include "encoders/EncoderTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <set>
#include <sndfile.h>
#include <sys/stat.h>
#include <thread>

using namespace tq::test;

namespace {

RunResult mp3(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), helper("TonquillMP3"));
    return run(arguments);
}

// The frames of an MPEG audio layer III stream, found by walking frame headers from the start.
struct Mp3Frame {
    int kbps = 0;
    int rate = 0;
    int channels = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

std::vector<Mp3Frame> mp3Frames(const std::string& bytes) {
    static const int mpeg1Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int mpeg2Kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    std::vector<Mp3Frame> frames;
    std::size_t at = 0;
    if (bytes.compare(0, 3, "ID3") == 0 && bytes.size() > 10) {
        auto b = [&](std::size_t i) { return std::size_t(std::uint8_t(bytes[i])); };
        at = 10 + ((b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9));
    }
    while (at + 4 <= bytes.size()) {
        const auto h1 = std::uint8_t(bytes[at + 1]), h2 = std::uint8_t(bytes[at + 2]),
                   h3 = std::uint8_t(bytes[at + 3]);
        if (std::uint8_t(bytes[at]) != 0xFF || (h1 & 0xE0) != 0xE0 || ((h1 >> 1) & 3) != 1) break;
        const int version = (h1 >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        Mp3Frame frame;
        frame.kbps = (version == 3 ? mpeg1Kbps : mpeg2Kbps)[h2 >> 4];
        frame.rate = rates[version][(h2 >> 2) & 3];
        frame.channels = (h3 >> 6) == 3 ? 1 : 2;
        if (!frame.kbps || !frame.rate) break;
        frame.offset = at;
        frame.length =
            std::size_t((version == 3 ? 144 : 72) * frame.kbps * 1000 / frame.rate + ((h2 >> 1) & 1));
        frames.push_back(frame);
        at += frame.length;
    }
    return frames;
}

// "Xing" marks the information tag of a VBR stream, "Info" the same tag of a CBR stream.
std::string informationTag(const std::string& bytes, const Mp3Frame& first) {
    const std::string frame = bytes.substr(first.offset, first.length);
    if (frame.find("Xing") != std::string::npos) return "Xing";
    if (frame.find("Info") != std::string::npos) return "Info";
    return "";
}

Audio decodeWithMpg123(const ScratchFolder& folder, const std::string& mp3Path) {
    const std::string wav = folder / "mpg123.wav";
    const RunResult decoded = run({"mpg123", "-q", "-e", "f32", "-w", wav, mp3Path});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.error;
    return readAudio(wav);
}

TEST(TonquillMP3Arguments, WrongArgumentCountsExitTwoWithoutAMessage) {
    ScratchFolder folder;
    const std::string in = folder / "stereo-44100.wav", out = folder / "out.mp3";
    writeSine(in, 44100, 2, 4410, 440, 0.5);
    const std::vector<std::vector<std::string>> calls = {{},
                                                         {in},
                                                         {in, out},
                                                         {in, out, "128"},
                                                         {in, out, "128", "cbr", "extra"},
                                                         {in, out, "128", "cbr", "x", "y"}};
    for (const auto& call : calls) {
        const RunResult result = mp3(call);
        EXPECT_EQ(result.exitCode, 2) << call.size() << " arguments";
        EXPECT_EQ(result.error + result.output, "") << call.size() << " arguments";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"stereo-44100.wav"});
    }
}

TEST(TonquillMP3Arguments, EachFailureHasItsMessageAndLeavesNothingBehind) {
    ScratchFolder folder;
    const std::string stereo = folder / "stereo-44100.wav", three = folder / "three-channels.wav",
                      text = folder / "not-audio.txt", missing = folder / "missing";
    writeSine(stereo, 44100, 2, 4410, 440, 0.5);
    writeSine(three, 44100, 3, 4410, 440, 0.3);
    writeFile(text, "this is not audio\n");
    std::filesystem::create_directory(folder / "a-folder");
    struct Case {
        std::string what;
        std::vector<std::string> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing input", {missing, folder / "out.mp3", "128", "cbr"}, "Cannot read MP3 source.\n"},
        {"text input", {text, folder / "out.mp3", "128", "cbr"}, "Cannot read MP3 source.\n"},
        {"three channels", {three, folder / "out.mp3", "128", "cbr"}, "MP3 requires mono/stereo.\n"},
        {"output in a missing folder", {stereo, missing + "/out.mp3", "128", "cbr"}, ""},
        {"output onto a folder", {stereo, folder / "a-folder", "128", "cbr"}, ""},
        // The input itself, however the path is spelt: refused before anything is written.
        {"output that is the input", {stereo, stereo, "128", "cbr"}, ""},
        {"output that is the input by another path", {stereo, folder.path() + "/./stereo-44100.wav", "128", "cbr"},
         ""},
    };
    const std::string source = readFile(stereo);
    const auto before = folder.entries();
    for (const auto& [what, call, message] : cases) {
        const RunResult result = mp3(call);
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_EQ(result.error, message) << what;
        EXPECT_EQ(result.output, "") << what;
        EXPECT_EQ(folder.entries(), before) << what;
    }
    EXPECT_EQ(readFile(stereo), source);
}

// Paths up to the system's limit, not libsndfile's 1024 bytes.
TEST(TonquillMP3Arguments, LongPathsAreTaken) {
    ScratchFolder folder;
    std::string deep = folder.path();
    while (deep.size() < 1500)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // Written short and moved there: the suite's own writer is libsndfile too.
    writeSine(folder / "in.wav", 44100, 2, 4410, 440, 0.5);
    std::filesystem::rename(folder / "in.wav", deep + "/in.wav");
    const RunResult result = mp3({deep + "/in.wav", deep + "/out.mp3", "128", "cbr"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(probe(deep + "/out.mp3").codec, "mp3");
}

TEST(TonquillMP3Encode, OnlyTheExactWordVbrSelectsVariableBitRate) {
    ScratchFolder folder;
    // Sound then silence, so that a VBR stream has to change its frame bit rates.
    const std::string in = folder / "sine-then-silence-44100-stereo-2s.wav";
    writeSine(in, 44100, 2, 88200, 1000, 0.5, 44100);
    const std::vector<std::pair<std::string, bool>> modes = {
        {"vbr", true}, {"cbr", false}, {"VBR", false}, {"vbr ", false}, {"", false}};
    for (const auto& [word, variable] : modes) {
        const std::string out = folder / "mode.mp3";
        const RunResult result = mp3({in, out, "128", word});
        ASSERT_EQ(result.exitCode, 0) << "'" << word << "': " << result.error;
        EXPECT_EQ(result.error + result.output, "");
        const RunResult check = run({"mpg123", "-q", "-t", out});
        EXPECT_EQ(check.exitCode, 0) << check.error;
        const ProbedStream probed = probe(out);
        EXPECT_EQ(probed.codec, "mp3");
        EXPECT_EQ(probed.rate, 44100);
        EXPECT_EQ(probed.channels, 2);
        EXPECT_NEAR(probed.duration, 2.0, 0.06) << "'" << word << "'";

        const std::string bytes = readFile(out);
        const std::vector<Mp3Frame> frames = mp3Frames(bytes);
        ASSERT_GT(frames.size(), 70u) << "'" << word << "'";
        EXPECT_EQ(informationTag(bytes, frames.front()), variable ? "Xing" : "Info") << "'" << word << "'";
        std::set<int> rates;
        for (std::size_t i = 1; i < frames.size(); ++i)
            rates.insert(frames[i].kbps);
        if (variable) {
            EXPECT_GT(rates.size(), 1u);
        } else {
            EXPECT_EQ(rates, std::set<int>{128}) << "'" << word << "'";
        }
    }
}

// A source of no frames has nothing to encode: refused, so that no export passes as silence.
TEST(TonquillMP3Encode, AnEmptyInputIsRefusedAndNothingIsWritten) {
    ScratchFolder folder;
    const std::string in = folder / "empty-44100-stereo.wav", out = folder / "empty.mp3";
    writeSine(in, 44100, 2, 0, 440, 0.5);
    for (const std::string mode : {"cbr", "vbr"}) {
        const RunResult result = mp3({in, out, "128", mode});
        EXPECT_EQ(result.exitCode, 1) << mode;
        EXPECT_EQ(result.error, "Cannot read MP3 source.\n") << mode;
        EXPECT_FALSE(std::filesystem::exists(out)) << mode;
    }
}

TEST(TonquillMP3Encode, TheBitRateArgumentDoesNothingInVbrMode) {
    ScratchFolder folder;
    const std::string in = folder / "sine-44100-stereo-1s.wav";
    writeSine(in, 44100, 2, 44100, 1000, 0.5);
    ASSERT_EQ(mp3({in, folder / "a.mp3", "320", "vbr"}).exitCode, 0);
    ASSERT_EQ(mp3({in, folder / "b.mp3", "not-a-number", "vbr"}).exitCode, 0);
    EXPECT_TRUE(readFile(folder / "a.mp3") == readFile(folder / "b.mp3"));
}

TEST(TonquillMP3Encode, PlaysBackAtTheSourceLevelInMonoAndStereo) {
    ScratchFolder folder;
    struct Case {
        std::string name;
        int rate, channels;
        std::string kbps;
    };
    for (const auto& [name, rate, channels, kbps] : std::vector<Case>{
             {"sine-48000-mono-2s", 48000, 1, "192"}, {"sine-44100-stereo-2s", 44100, 2, "192"}}) {
        const std::string in = folder / (name + ".wav"), out = folder / (name + ".mp3");
        writeSine(in, rate, channels, 2 * rate, 1000, 0.5);
        const Audio source = readAudio(in);
        ASSERT_EQ(mp3({in, out, kbps, "cbr"}).exitCode, 0) << name;
        const std::vector<Mp3Frame> frames = mp3Frames(readFile(out));
        ASSERT_FALSE(frames.empty()) << name;
        EXPECT_EQ(frames.back().channels, channels) << name;
        EXPECT_EQ(frames.back().rate, rate) << name;
        EXPECT_EQ(probe(out).channels, channels) << name;
        const Audio decoded = decodeWithMpg123(folder, out);
        ASSERT_EQ(decoded.channels, channels) << name;
        EXPECT_NEAR(double(decoded.frames()), 2.0 * rate, 0.05 * rate) << name;
        // Over the steady middle part (clear of the encoder delay) each channel keeps its level;
        // LAME's quantiser itself takes about 0.3 dB off a pure tone.
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(rmsDb(decoded, c, rate / 4, 7 * rate / 4), rmsDb(source, c, rate / 4, 7 * rate / 4),
                        0.5)
                << name << " channel " << c;
    }
}

TEST(TonquillMP3Output, AnInterruptedEncodeKeepsTheFileAlreadyThereAndASuccessReplacesIt) {
    ScratchFolder folder;
    const std::string in = folder / "sine-44100-stereo-120s.wav", out = folder / "export.mp3";
    writeSine(in, 44100, 2, 44100 * 120, 440, 0.5, -1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // SIGSEGV stands for a crash inside the codec library.
    for (int signalNumber : {SIGINT, SIGTERM, SIGSEGV}) {
        writeFile(out, "previous export");
        const auto before = folder.entries();
        ScratchFolder logs;
        const int pid = start({helper("TonquillMP3"), in, out, "128", "cbr"}, logs.path());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (folder.entries().size() == before.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GT(folder.entries().size(), before.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signalNumber);
        const RunResult result = wait(pid, logs.path());
        EXPECT_EQ(result.signal, signalNumber);
        EXPECT_TRUE(readFile(out) == "previous export");
        EXPECT_EQ(folder.entries(), before);
    }

    // A finished encode replaces the file and gets the permissions of any new file.
    const std::string shortInput = folder / "sine-44100-stereo-1s.wav";
    writeSine(shortInput, 44100, 2, 44100, 440, 0.5);
    ASSERT_EQ(mp3({shortInput, out, "128", "cbr"}).exitCode, 0);
    EXPECT_FALSE(mp3Frames(readFile(out)).empty());
    std::filesystem::remove(out);
    ASSERT_EQ(mp3({shortInput, out, "128", "cbr"}).exitCode, 0);
    const mode_t mask = umask(0);
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

} // namespace
