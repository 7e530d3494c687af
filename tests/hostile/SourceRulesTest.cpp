// What the converter and the encoder helpers take as a source, grouped by what reads it: anything
// but a regular file is refused at once; the converter refuses a stream whose layout or rate
// changes partway; the encoders refuse sources that yield no audio, chained Ogg and samples LAME
// cannot take; and every failure is one line, whatever the decoding libraries would print.
#include "tests/encoders/EncoderTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <opusenc.h>
#include <random>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOggLine =
    "Ogg audio processing failed: invalid settings, unsupported stream or damaged input.\n";
constexpr const char* kMp3Line = "Cannot read MP3 source.\n";

void put32be(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * (3 - i))) & 0xFF);
}

// Exit 1, no signal, exactly one line on standard error, and nothing at the output path.
void expectRefused(const RunResult& result, const std::string& out, const std::string& what) {
    EXPECT_EQ(result.signal, 0) << what;
    EXPECT_EQ(result.exitCode, 1) << what;
    EXPECT_FALSE(result.error.empty()) << what;
    EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << what << ": " << result.error;
    EXPECT_FALSE(fs::exists(out)) << what;
}

// Runs a program, killing it when it has not ended within `seconds`: a hang fails the test
// instead of stalling the suite.
RunResult runWithin(const std::vector<std::string>& command, int seconds, bool& hung) {
    ScratchFolder logs;
    const int pid = start(command, logs.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    hung = true;
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        // Looks without reaping, so that wait() below collects the status.
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            hung = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (hung) ::kill(pid, SIGKILL);
    return wait(pid, logs.path());
}

TEST(FifoSources, EveryHelperRefusesAFifoAtOnceWithItsLine) {
    ScratchFolder folder;
    for (const char* name : {"x.wav", "x.ogg"})
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0) << name;
    const std::string wav = folder / "x.wav", ogg = folder / "x.ogg";
    struct Case {
        std::vector<std::string> command;
        std::string out;
        std::string line; // empty: checked for the file's name instead
    };
    const std::string out = folder / "out";
    const std::vector<Case> cases = {
        {{helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", wav, out}, out, ""},
        {{helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", ogg, out}, out, ""},
        {{helper("TonquillMP3"), wav, out, "128", "cbr"}, out, kMp3Line},
        {{helper("TonquillOgg"), "opus", wav, out, "96", "vbr", "5"}, out, kOggLine},
        {{helper("TonquillOgg"), "vorbis", wav, out, "96", "vbr", "5"}, out, kOggLine},
        {{helper("TonquillOgg"), "decode", ogg, out + ".wav"}, out + ".wav", kOggLine},
    };
    for (const Case& c : cases) {
        const std::string what = c.command[0] + " " + c.command[1] + " on " + c.command[c.command.size() - 2];
        bool hung = false;
        // Far beyond what a refusal takes, and far short of the suite's time-out.
        const RunResult result = runWithin(c.command, 30, hung);
        ASSERT_FALSE(hung) << what << " waits on the FIFO";
        expectRefused(result, c.out, what);
        if (c.line.empty()) {
            const std::string file = fs::path(c.command[c.command.size() - 2]).filename();
            EXPECT_NE(result.error.find(file + " is not a regular file"), std::string::npos) << result.error;
        } else {
            EXPECT_EQ(result.error, c.line) << what;
        }
    }
}

// A half-second sine encoded by a helper, so that files can be joined into a stream that changes mode.
std::string encodeWith(const ScratchFolder& folder, const std::vector<std::string>& helperAndCodec, int rate,
                       int channels, const std::string& extension) {
    const std::string base = "sine-" + std::to_string(rate) + "-" + std::to_string(channels) + "ch";
    writeSine(folder / (base + ".wav"), rate, channels, rate / 2, 440, 0.5);
    std::vector<std::string> command = helperAndCodec;
    const std::string out = folder / (base + extension);
    command.insert(command.end(), {folder / (base + ".wav"), out, "128", "cbr"});
    if (helperAndCodec.size() > 1) command.push_back("5");
    const RunResult result = run(command);
    if (result.exitCode != 0) throw std::runtime_error("cannot encode " + out + ": " + result.error);
    return readFile(out);
}

// The FLAC stream header's channel count (STREAMINFO bits 100-102) set to `channels`.
std::string flacClaiming(std::string bytes, int channels) {
    if (bytes.compare(0, 4, "fLaC") != 0) throw std::runtime_error("not FLAC");
    bytes[20] = char((static_cast<unsigned char>(bytes[20]) & 0xF1) | ((channels - 1) << 1));
    return bytes;
}

TEST(ConverterLayoutChanges, AStreamWhoseLayoutOrRateChangesIsRefusedWhole) {
    ScratchFolder folder, work;
    const std::vector<std::string> mp3{helper("TonquillMP3")};
    const std::vector<std::string> vorbis{helper("TonquillOgg"), "vorbis"};
    const std::string stereoMp3 = encodeWith(work, mp3, 48000, 2, ".mp3");
    const std::string monoMp3 = encodeWith(work, mp3, 48000, 1, ".mp3");
    const std::string stereoMp3At44 = encodeWith(work, mp3, 44100, 2, ".mp3");
    const std::string stereoOgg = encodeWith(work, vorbis, 48000, 2, ".ogg");
    const std::string monoOgg = encodeWith(work, vorbis, 48000, 1, ".ogg");
    writeSine(work / "stereo.flac", 48000, 2, 24000, 440, 0.5, -1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string stereoFlac = readFile(work / "stereo.flac");

    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"mp3-stereo-then-mono.mp3", stereoMp3 + monoMp3},
        {"mp3-mono-then-stereo.mp3", monoMp3 + stereoMp3},
        {"mp3-48-then-44.1-khz.mp3", stereoMp3 + stereoMp3At44},
        {"ogg-chained-stereo-then-mono-vorbis.ogg", stereoOgg + monoOgg},
        // The frames hold two channels; a layout of eight would be read past their planes.
        {"flac-header-of-8-channels-frames-of-2.flac", flacClaiming(stereoFlac, 8)},
        {"flac-header-of-1-channel-frames-of-2.flac", flacClaiming(stereoFlac, 1)},
    };
    const std::string out = folder / "out.wav";
    const auto convert = [&](const std::string& in) {
        return run({helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", in, out});
    };
    // The parts convert on their own, and a chain that keeps its layout converts both links.
    for (const auto& [name, bytes] : {std::pair{"stereo.mp3", &stereoMp3},
                                      {"mono.mp3", &monoMp3},
                                      {"stereo.flac", &stereoFlac},
                                      {"mono.ogg", &monoOgg}}) {
        writeFile(work / name, *bytes);
        const RunResult whole = convert(work / name);
        EXPECT_EQ(whole.exitCode, 0) << name << ": " << whole.error;
        fs::remove(out);
    }
    writeFile(work / "chained-stereo.ogg", stereoOgg + stereoOgg);
    ASSERT_EQ(convert(work / "chained-stereo.ogg").exitCode, 0);
    EXPECT_NEAR(double(readAudio(out).frames()), 48000, 2048) << "both links, each of half a second";
    fs::remove(out);

    for (const auto& row : rows) {
        writeFile(work / row.name, row.bytes);
        const RunResult result = convert(work / row.name);
        expectRefused(result, out, row.name);
        EXPECT_NE(result.error.find("differs from one part of the file to another"), std::string::npos)
            << row.name << ": " << result.error;
    }
}

// Sources libsndfile opens as zero frames or reads wrongly, each made from a whole file.
struct SourceRow {
    std::string name;
    std::string bytes;
    // The converter converts a valid empty file, every link of a chain and every MPEG frame.
    bool converterRefuses;
};

std::vector<SourceRow> sourceRows(const ScratchFolder& work) {
    const auto made = [&](const std::string& name, int format, int frames = 24000) {
        writeSine(work / name, 48000, 2, frames, 440, 0.5, -1, format);
        return readFile(work / name);
    };
    const std::string aiff = made("whole.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    // 48,000 stereo 16-bit frames: 192,000 bytes of samples.
    const std::string rf64 = made("whole.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 48000);
    const size_t ssnd = aiff.find("SSND");
    const size_t comm = aiff.find("COMM");
    const size_t ds64 = rf64.find("ds64");
    if (ssnd == std::string::npos || comm == std::string::npos || ds64 == std::string::npos)
        throw std::runtime_error("fixture without its chunk");
    const uint32_t ssndSize = uint32_t(static_cast<unsigned char>(aiff[ssnd + 4])) << 24 |
                              uint32_t(static_cast<unsigned char>(aiff[ssnd + 5])) << 16 |
                              uint32_t(static_cast<unsigned char>(aiff[ssnd + 6])) << 8 |
                              uint32_t(static_cast<unsigned char>(aiff[ssnd + 7]));

    std::vector<SourceRow> rows;
    for (const uint32_t offset : {0xFFFFFFF0u, ssndSize + 16}) {
        std::string bytes = aiff;
        put32be(bytes, ssnd + 8, offset);
        rows.push_back({"aiff-ssnd-offset-" + std::to_string(offset) + ".aiff", bytes, true});
    }
    {
        // RIFF size, data size and sample count of the ds64 chunk, all 0.
        std::string bytes = rf64;
        std::memset(&bytes[ds64 + 8], 0, 24);
        rows.push_back({"rf64-ds64-sizes-0.wav", bytes, true});
    }
    for (const bool compressedForm : {false, true}) {
        std::string bytes = aiff;
        bytes[comm + 8 + 6] = bytes[comm + 8 + 7] = 0;
        if (compressedForm) {
            // The same COMM as AIFF-C's, compression "NONE": integer samples all the same.
            bytes.replace(8, 4, "AIFC");
            const std::string extra = std::string("NONE") + '\x0e' + "not compressed" + '\0';
            bytes.insert(comm + 8 + 18, extra);
            put32be(bytes, comm + 4, uint32_t(18 + extra.size()));
            put32be(bytes, 4, uint32_t(bytes.size() - 8));
        }
        rows.push_back(
            {std::string("aiff-0-bits-per-sample") + (compressedForm ? ".aifc" : ".aiff"), bytes, true});
    }
    {
        // MPEG audio whose frames change layout or rate: libsndfile keeps the first frame's and
        // reads the rest short or wrong.
        const std::vector<std::string> mp3{helper("TonquillMP3")};
        const std::string stereo = encodeWith(work, mp3, 48000, 2, ".mp3");
        rows.push_back({"mp3-stereo-then-mono.mp3", stereo + encodeWith(work, mp3, 48000, 1, ".mp3"), true});
        rows.push_back({"mp3-48-then-44.1-khz.mp3", stereo + encodeWith(work, mp3, 44100, 2, ".mp3"), true});
        // Two streams joined: libsndfile stops where the first one's information tag says.
        rows.push_back({"mp3-two-streams-joined.mp3", stereo + stereo, false});
    }
    rows.push_back({"empty.wav", made("empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0), false});
    {
        const std::string ogg = made("whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        rows.push_back({"ogg-chained-vorbis.ogg", ogg + ogg, false});
    }
    return rows;
}

struct Encoder {
    const char* name;
    std::vector<std::string> (*command)(const std::string& in, const std::string& out);
    const char* line;
};

const Encoder kEncoders[] = {
    {"TonquillOggOpus",
     [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{helper("TonquillOgg"), "opus", in, out, "96", "vbr", "5"};
     },
     kOggLine},
    {"TonquillOggVorbis",
     [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{helper("TonquillOgg"), "vorbis", in, out, "96", "vbr", "5"};
     },
     kOggLine},
    {"TonquillMP3",
     [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{helper("TonquillMP3"), in, out, "128", "cbr"};
     },
     kMp3Line},
    {"TonquillConvert",
     [](const std::string& in, const std::string& out) {
         return std::vector<std::string>{helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", in, out};
     },
     nullptr},
};

class SourceWithoutWholeAudio : public testing::TestWithParam<size_t> {};

TEST_P(SourceWithoutWholeAudio, IsRefusedWithOneLineAndNothingWritten) {
    const Encoder& encoder = kEncoders[GetParam()];
    const bool converter = encoder.line == nullptr;
    ScratchFolder work, inputs, outputs;
    const std::string out = outputs / "out";
    const std::vector<SourceRow> rows = sourceRows(work);
    // The untouched files go through, so each row's refusal is its damage.
    for (const char* whole : {"whole.aiff", "whole.rf64", "whole.ogg", "sine-48000-2ch.mp3"}) {
        const RunResult result = run(encoder.command(work / whole, out));
        EXPECT_EQ(result.exitCode, 0) << encoder.name << " on " << whole << ": " << result.error;
        fs::remove(out);
    }
    for (const SourceRow& row : rows) {
        if (converter && !row.converterRefuses) continue;
        const std::string in = inputs / row.name;
        writeFile(in, row.bytes);
        const std::string what = std::string(encoder.name) + " on " + row.name;
        const RunResult result = run(encoder.command(in, out));
        expectRefused(result, out, what);
        if (encoder.line) {
            EXPECT_EQ(result.error, encoder.line) << what;
        }
    }
}

std::string encoderName(const testing::TestParamInfo<size_t>& info) {
    return kEncoders[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Programs, SourceWithoutWholeAudio, testing::Range(size_t(0), size_t(4)),
                         encoderName);

// A float WAV of a quiet sine with one sample set to `value`.
void writeWaveWithOneSample(const std::string& path, float value) {
    writeSine(path, 48000, 2, 48000, 440, 0.5);
    std::string bytes = readFile(path);
    const size_t data = bytes.find("data") + 8;
    std::memcpy(&bytes[data + 4 * 20001], &value, 4);
    writeFile(path, bytes);
}

TEST(MP3HugeSamples, SamplesLameCannotTakeAreRefusedWithItsLineInsteadOfAborting) {
    ScratchFolder folder;
    const std::string in = folder / "in.wav", out = folder / "out.mp3";
    // Finite, but far beyond what LAME's analysis survives (it asserts from about 1e6 on).
    for (const float value : {3.4e38f, -3.4e38f, 1e10f, 1e6f}) {
        writeWaveWithOneSample(in, value);
        for (const char* mode : {"cbr", "vbr"}) {
            const std::string what = std::to_string(value) + " " + mode;
            const RunResult result = run({helper("TonquillMP3"), in, out, "128", mode});
            expectRefused(result, out, what);
            EXPECT_EQ(result.error, kMp3Line) << what;
        }
    }
    // Louder than full scale is still audio: float exports may hold it.
    for (const float value : {2.0f, -30000.0f}) {
        writeWaveWithOneSample(in, value);
        const RunResult result = run({helper("TonquillMP3"), in, out, "128", "cbr"});
        EXPECT_EQ(result.exitCode, 0) << value << ": " << result.error;
        fs::remove(out);
    }
}

// An Ogg Opus file of 255 channels (mapping family 255, every channel coded alone), 0.1 s.
void writeOpus255(const std::string& path) {
    int error = 0;
    OggOpusComments* comments = ope_comments_create();
    OggOpusEnc* encoder = ope_encoder_create_file(path.c_str(), comments, 48000, 255, 255, &error);
    ope_comments_destroy(comments);
    ASSERT_NE(encoder, nullptr) << error;
    const std::vector<float> silence(size_t(255) * 960);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ope_encoder_write_float(encoder, silence.data(), 960), OPE_OK);
    ASSERT_EQ(ope_encoder_drain(encoder), OPE_OK);
    ope_encoder_destroy(encoder);
}

TEST(OneLineMessages, EachFailureIsOneLineThatSaysWhatIsWrong) {
    ScratchFolder folder;
    const std::string out = folder / "out";

    // Too many channels for the converter: said so, not reported as a lack of memory.
    writeOpus255(folder / "255-channels.opus");
    RunResult result =
        run({helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", folder / "255-channels.opus", out});
    expectRefused(result, out, "converter on 255 channels");
    EXPECT_EQ(result.error, "The audio to convert has 255 channels; at most 64 can be converted.\n");
    result = run({helper("TonquillOgg"), "decode", folder / "255-channels.opus", out + ".wav"});
    expectRefused(result, out + ".wav", "decode of 255 channels");
    EXPECT_EQ(result.error, kOggLine);

    // An MPEG audio frame header, then noise: libsndfile's MP3 decoder has its notes to print.
    std::mt19937 random(7);
    std::string noise = "\xFF\xFB\x90\x64";
    for (int i = 0; i < 20000; ++i)
        noise += char(random() & 0xFF);
    writeFile(folder / "header-then-noise.mp3", noise);
    const std::string in = folder / "header-then-noise.mp3";
    for (const Encoder& encoder : kEncoders) {
        result = run(encoder.command(in, out));
        expectRefused(result, out, encoder.name);
        EXPECT_EQ(result.error, encoder.line ? encoder.line : "The audio to convert could not be read.\n")
            << encoder.name;
    }

    // An AIFF without a sample size is refused as such by the converter.
    writeSine(folder / "in.aiff", 48000, 2, 4800, 440, 0.5, -1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    std::string aiff = readFile(folder / "in.aiff");
    const size_t comm = aiff.find("COMM");
    aiff[comm + 8 + 6] = aiff[comm + 8 + 7] = 0;
    writeFile(folder / "0-bits.aiff", aiff);
    result = run({helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", folder / "0-bits.aiff", out});
    expectRefused(result, out, "converter on 0 bits");
    EXPECT_EQ(result.error, "The audio to convert could not be read: its header gives no sample size.\n");
}

} // namespace
} // namespace tq::test
