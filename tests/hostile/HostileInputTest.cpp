// Damaged, cut and disguised files against every program that reads outside audio: the encoder
// helpers, the VST3 host's render, the converter, and the application's reader. Each refuses every
// row with status 1 (a file error for the reader) and one line, creates no file, and leaves a file
// already at its output path byte for byte as it was.
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/encoders/EncoderTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tq::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGainClass = "7451E001000000010000000200000003";
constexpr int kFrames = 4800;

// A whole file of a libsndfile format: a stereo sine at 48 kHz.
std::string sineFile(const ScratchFolder& folder, const std::string& name, int format) {
    const std::string path = folder / name;
    writeSine(path, 48000, 2, kFrames, 440, 0.5, -1, format);
    return readFile(path);
}

// Where the sample data of a RIFF/WAVE file starts (after the "data" chunk's header).
size_t waveDataOffset(const std::string& bytes) {
    const size_t at = bytes.find("data", 12);
    if (at == std::string::npos) throw std::runtime_error("no data chunk");
    return at + 8;
}

void put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}
void put16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

std::string noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = char(random() & 0xFF);
    return bytes;
}

// A float WAV whose one sample is `value`.
std::string floatWaveWith(const std::string& wave, float value) {
    std::string bytes = wave;
    std::memcpy(&bytes[waveDataOffset(bytes) + 4 * 1000 + 4], &value, 4);
    return bytes;
}

struct Row {
    std::string name;
    // The input's bytes, written to a file with the row's name; a missing path or a folder when
    // `kind` says so.
    std::string bytes;
    enum Kind { file, folder, missing } kind = file;
};

std::vector<Row> hostileRows(const ScratchFolder& work) {
    const std::string wav16 = sineFile(work, "whole-16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string wavFloat = sineFile(work, "whole-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string aiff = sineFile(work, "whole.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    const std::string caf = sineFile(work, "whole.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    const size_t data16 = waveDataOffset(wav16);
    const size_t dataFloat = waveDataOffset(wavFloat);

    std::vector<Row> rows;
    for (size_t cut : {size_t(4), size_t(12), size_t(22), data16 - 6, data16})
        rows.push_back({"wav16-cut-in-header-at-" + std::to_string(cut) + ".wav", wav16.substr(0, cut)});
    for (size_t cut : {data16 + 2, wav16.size() / 2, wav16.size() - 1, wav16.size() - 3})
        rows.push_back({"wav16-cut-in-data-at-" + std::to_string(cut) + ".wav", wav16.substr(0, cut)});
    for (size_t cut : {size_t(30), aiff.size() / 2, aiff.size() - 1})
        rows.push_back({"aiff16-cut-at-" + std::to_string(cut) + ".aiff", aiff.substr(0, cut)});
    for (size_t cut : {size_t(30), caf.size() / 2, caf.size() - 1})
        rows.push_back({"caf16-cut-at-" + std::to_string(cut) + ".caf", caf.substr(0, cut)});

    // A valid header, then noise: as float samples noise holds NaNs and infinities; shorter than
    // the header's length it is a cut file as well.
    rows.push_back({"wavfloat-header-then-noise.wav",
                    wavFloat.substr(0, dataFloat) + noise(wavFloat.size() - dataFloat, 1)});
    rows.push_back({"wav16-header-then-short-noise.wav", wav16.substr(0, data16) + noise(1001, 2)});
    rows.push_back({"aiff16-header-then-short-noise.aiff", aiff.substr(0, 60) + noise(777, 3)});
    // A compressed stream whose header promises 3 s, then noise that decodes to next to nothing.
    rows.push_back({"flac-header-of-3-s-then-64-kib-noise.flac",
                    tq::testsupport::flacStreamHeader(3) + noise(65536, 5)});

    {
        std::string bytes = wav16;
        put32(bytes, data16 - 4, 0x7FFFFFF0);
        rows.push_back({"wav16-data-chunk-of-2-gib.wav", bytes});
        bytes = wav16;
        put32(bytes, 16, 0xFFFFFFF0);
        rows.push_back({"wav16-fmt-chunk-of-4-gib.wav", bytes});
    }
    // The fmt chunk's channel count (offset 22) and rate (offset 24).
    for (uint16_t channels : {uint16_t(0), uint16_t(0xFFFF)}) {
        std::string bytes = wav16;
        put16(bytes, 22, channels);
        rows.push_back({"wav16-" + std::to_string(channels) + "-channels.wav", bytes});
    }
    for (uint32_t rate : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::string bytes = wav16;
        put32(bytes, 24, rate);
        rows.push_back({"wav16-rate-" + std::to_string(rate) + ".wav", bytes});
    }

    rows.push_back({"wavfloat-nan.wav", floatWaveWith(wavFloat, std::numeric_limits<float>::quiet_NaN())});
    rows.push_back(
        {"wavfloat-infinity.wav", floatWaveWith(wavFloat, std::numeric_limits<float>::infinity())});
    rows.push_back(
        {"wavfloat-minus-infinity.wav", floatWaveWith(wavFloat, -std::numeric_limits<float>::infinity())});

    rows.push_back({"empty-file.wav", ""});
    rows.push_back({"a-folder.wav", "", Row::folder});
    rows.push_back({"missing.wav", "", Row::missing});

    // Playlists named like audio: they must be refused without opening what they name.
    const std::string target = work / "whole-16.wav";
    rows.push_back({"hls-playlist.wav",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + target + "\n#EXT-X-ENDLIST\n"});
    rows.push_back({"ffconcat-playlist.wav", "ffconcat version 1.0\nfile '" + target + "'\n"});
    rows.push_back({"m3u-playlist.wav", "#EXTM3U\n#EXTINF:1,x\nfile:" + target + "\n"});
    return rows;
}

// The five programs that read outside audio, as command lines from input to output.
struct Program {
    std::string name;
    std::string extension;
    std::function<std::vector<std::string>(const std::string&, const std::string&)> command;
};

std::vector<Program> programs(const std::string& missingState) {
    const std::string gain = tq::testsupport::vst3FixtureDir() + "/TqGain.vst3";
    return {
        {"TonquillOgg opus", ".opus",
         [](auto& in, auto& out) {
             return std::vector<std::string>{helper("TonquillOgg"), "opus", in, out, "96", "vbr", "5"};
         }},
        {"TonquillOgg vorbis", ".ogg",
         [](auto& in, auto& out) {
             return std::vector<std::string>{helper("TonquillOgg"), "vorbis", in, out, "96", "vbr", "5"};
         }},
        {"TonquillMP3", ".mp3",
         [](auto& in, auto& out) {
             return std::vector<std::string>{helper("TonquillMP3"), in, out, "128", "cbr"};
         }},
        {"TonquillVSTHost render", ".wav",
         [=](auto& in, auto& out) {
             return std::vector<std::string>{
                 helper("TonquillVSTHost"), "render", gain, kGainClass, missingState, in, out};
         }},
        {"TonquillConvert", ".wav",
         [](auto& in, auto& out) {
             return std::vector<std::string>{helper("TonquillConvert"), "-f", "WAVE", "-d", "LEI16", in, out};
         }},
    };
}

std::string inputPath(const ScratchFolder& inputs, const Row& row) {
    const std::string path = inputs / row.name;
    if (row.kind == Row::folder)
        fs::create_directories(path);
    else if (row.kind == Row::file && !fs::exists(path))
        writeFile(path, row.bytes);
    return path;
}

// One program per case, so that ctest runs the programs side by side.
class HostileHelper : public testing::TestWithParam<size_t> {};

TEST_P(HostileHelper, RefusesEveryRowWithOneLineAndLeavesNoFile) {
    ScratchFolder work, inputs, outputs;
    const std::vector<Row> rows = hostileRows(work);
    {
        const Program program = programs(work / "no-state.plist").at(GetParam());
        // The table is only as good as a run that works: a whole file goes through.
        {
            const std::string out = outputs / ("whole" + program.extension);
            const RunResult whole = run(program.command(work / "whole-16.wav", out));
            ASSERT_EQ(whole.exitCode, 0) << program.name << ": " << whole.error;
            fs::remove(out);
        }
        for (const Row& row : rows) {
            const std::string in = inputPath(inputs, row);
            const std::string what = program.name + " on " + row.name;
            for (const bool existing : {false, true}) {
                const std::string out = outputs / ("out" + program.extension);
                const std::string kept = "a file the user keeps\n";
                if (existing) writeFile(out, kept);
                const RunResult result = run(program.command(in, out));
                EXPECT_EQ(result.signal, 0) << what;
                EXPECT_EQ(result.exitCode, 1) << what;
                EXPECT_FALSE(result.error.empty()) << what;
                EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << what << ": " << result.error;
                if (existing) {
                    EXPECT_TRUE(readFile(out) == kept) << what;
                    fs::remove(out);
                }
                EXPECT_TRUE(outputs.entries().empty()) << what;
            }
        }
    }
}

std::string programName(const testing::TestParamInfo<size_t>& info) {
    static const char* const names[] = {"TonquillOggOpus", "TonquillOggVorbis", "TonquillMP3",
                                        "TonquillVSTHostRender", "TonquillConvert"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileHelper, testing::Range(size_t(0), size_t(5)), programName);

TEST(HostileInput, TheApplicationsReaderRefusesEveryRowWithAFileError) {
    ScratchFolder work, inputs;
    const std::vector<Row> rows = hostileRows(work);
    ASSERT_EQ(importAudioFile(work / "whole-16.wav").frames(), kFrames);
    for (const Row& row : rows) {
        const std::string in = inputPath(inputs, row);
        try {
            importAudioFile(in);
            ADD_FAILURE() << row.name << " was read";
        } catch (const PluginError& error) {
            EXPECT_NE(std::string(error.what()), "") << row.name;
        }
    }
}

// Files cut at every byte before their first sample, in the three containers whose chunk headers
// precede the samples. libsndfile opens some of them (a "data" chunk whose size field is cut) as
// whole files of no frames, so a helper that trusted it would encode silence and report success.
struct CutContainer {
    std::string name;
    int format;
    // Where the first sample byte lies, after the header of the chunk that holds the samples.
    size_t firstSample;
    std::string whole;
    std::string empty;
};

std::vector<CutContainer> cutContainers(const ScratchFolder& work) {
    const auto made = [&](const std::string& name, int format, const std::string& dataId, size_t header) {
        CutContainer container{name, format, 0, {}, {}};
        writeSine(work / ("whole-" + name), 48000, 2, kFrames, 440, 0.5, -1, format);
        writeSine(work / ("empty-" + name), 48000, 2, 0, 440, 0.5, -1, format);
        container.whole = readFile(work / ("whole-" + name));
        container.empty = readFile(work / ("empty-" + name));
        const size_t at = container.whole.find(dataId, 12);
        if (at == std::string::npos) throw std::runtime_error("no sample chunk in " + name);
        container.firstSample = at + header;
        return container;
    };
    return {made("wav16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "data", 8),
            made("aifc24.aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "SSND", 16),
            made("caffloat.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "data", 16)};
}

// Every byte of the first 80, which hold the file header and the format chunks, then every 512th
// within a CAF's padding chunk (it runs to 4 KiB) and the last 24 before the samples: every chunk
// header of these files is cut at each of its bytes.
std::vector<size_t> cutPoints(size_t firstSample) {
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < firstSample; ++cut)
        if (cut < 80 || cut % 512 == 0 || cut + 24 >= firstSample) cuts.push_back(cut);
    return cuts;
}

class CutHeaderHelper : public testing::TestWithParam<size_t> {};

TEST_P(CutHeaderHelper, RefusesEveryCutBeforeTheFirstSampleAndTakesWholeFiles) {
    ScratchFolder work, inputs, outputs;
    const Program program = programs(work / "no-state.plist").at(GetParam());
    for (const CutContainer& container : cutContainers(work)) {
        for (const auto& [kind, bytes] :
             {std::pair{"whole", &container.whole}, {"empty", &container.empty}}) {
            const std::string in = inputs / (std::string(kind) + "-" + container.name);
            writeFile(in, *bytes);
            const std::string out = outputs / ("out" + program.extension);
            const RunResult result = run(program.command(in, out));
            // The encoders refuse a source of no frames; the converter converts it.
            const int expected = std::string(kind) == "empty" && GetParam() != 4 ? 1 : 0;
            EXPECT_EQ(result.exitCode, expected) << program.name << " on " << in << ": " << result.error;
            fs::remove(out);
        }
        ASSERT_GT(container.firstSample, 40u) << container.name;
        for (const size_t cut : cutPoints(container.firstSample)) {
            const std::string what =
                program.name + " on " + container.name + " cut to " + std::to_string(cut);
            const std::string in = inputs / ("cut-" + container.name);
            writeFile(in, container.whole.substr(0, cut));
            const RunResult result = run(program.command(in, outputs / ("out" + program.extension)));
            EXPECT_EQ(result.signal, 0) << what;
            EXPECT_EQ(result.exitCode, 1) << what;
            if (GetParam() == 2) {
                EXPECT_EQ(result.error, "Cannot read MP3 source.\n") << what;
            }
            EXPECT_TRUE(outputs.entries().empty()) << what;
        }
    }
}

// The Ogg (Opus), MP3 and converter programs: the VST3 host reads its input the same way as the
// converter and the table above covers it.
INSTANTIATE_TEST_SUITE_P(Programs, CutHeaderHelper, testing::Values(size_t(0), size_t(2), size_t(4)),
                         programName);

TEST(HostileInput, TheApplicationsReaderRefusesEveryCutBeforeTheFirstSample) {
    ScratchFolder work, inputs;
    for (const CutContainer& container : cutContainers(work)) {
        const std::string whole = inputs / ("whole-" + container.name);
        writeFile(whole, container.whole);
        EXPECT_EQ(importAudioFile(whole).frames(), kFrames) << container.name;
        const std::string empty = inputs / ("empty-" + container.name);
        writeFile(empty, container.empty);
        std::string emptyOutcome = "read";
        try {
            importAudioFile(empty);
        } catch (const PluginError& error) {
            emptyOutcome = error.what();
        }
        for (const size_t cut : cutPoints(container.firstSample)) {
            const std::string in = inputs / ("cut-" + container.name);
            writeFile(in, container.whole.substr(0, cut));
            try {
                importAudioFile(in);
                ADD_FAILURE() << container.name << " cut to " << cut << " was read";
            } catch (const PluginError& error) {
                EXPECT_NE(std::string(error.what()), "") << container.name << " cut to " << cut;
                // A cut file is never mistaken for the valid empty one.
                if (emptyOutcome != "read") {
                    EXPECT_NE(std::string(error.what()), emptyOutcome) << container.name << " cut to " << cut;
                }
            }
        }
    }
}

// The VST3 host reads a saved state before it renders or saves: a damaged one is refused with one
// line, whether it is cut, noise after the header, or a key that the property-list parser cannot
// hand out; render leaves no output and a kept file as it was, and state leaves the state file.
TEST(HostileInput, TheVSTHostRefusesEveryDamagedStateFile) {
    ScratchFolder work, outputs;
    const std::string gain = tq::testsupport::vst3FixtureDir() + "/TqGain.vst3";
    const std::string in = work / "whole.wav";
    writeSine(in, 48000, 2, kFrames, 440, 0.5, -1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string saved = work / "saved.plist";
    const RunResult save = run({helper("TonquillVSTHost"), "state", gain, kGainClass, saved});
    ASSERT_EQ(save.exitCode, 0) << save.error;
    const std::string whole = readFile(saved);
    ASSERT_EQ(whole.substr(0, 8), "bplist00");
    // The gain's one parameter is saved under the key "0", an ASCII string object of length 1.
    const size_t key = whole.find("Q0");
    ASSERT_NE(key, std::string::npos);
    ASSERT_EQ(whole.find("Q0", key + 1), std::string::npos);

    struct StateRow {
        std::string name;
        std::string bytes;
    };
    std::vector<StateRow> rows;
    for (size_t cut : {size_t(6), size_t(8), whole.size() / 2, whole.size() - 20, whole.size() - 1})
        rows.push_back({"cut-at-" + std::to_string(cut), whole.substr(0, cut)});
    rows.push_back({"header-then-noise", "bplist00" + noise(whole.size() - 8, 4)});
    rows.push_back({"a-NUL-for-the-key", std::string(whole).replace(key + 1, 1, 1, '\0')});
    rows.push_back({"the-key-as-an-integer", std::string(whole).replace(key, 2, "\x10\x00", 2)});
    rows.push_back({"empty", ""});
    rows.push_back({"an-array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"});

    for (const StateRow& row : rows) {
        const std::string state = work / ("state-" + row.name + ".plist");
        writeFile(state, row.bytes);
        const std::string out = outputs / "out.wav";
        const std::string kept = "a file the user keeps\n";
        writeFile(out, kept);
        const std::vector<std::vector<std::string>> commands = {
            {helper("TonquillVSTHost"), "render", gain, kGainClass, state, in, out},
            {helper("TonquillVSTHost"), "state", gain, kGainClass, state}};
        for (const auto& command : commands) {
            const std::string what = command[1] + " with " + row.name;
            const RunResult result = run(command);
            EXPECT_EQ(result.signal, 0) << what;
            EXPECT_EQ(result.exitCode, 1) << what;
            EXPECT_FALSE(result.error.empty()) << what;
            EXPECT_EQ(result.error.find('\n'), result.error.size() - 1) << what << ": " << result.error;
            EXPECT_TRUE(readFile(state) == row.bytes) << what;
            EXPECT_TRUE(readFile(out) == kept) << what;
            EXPECT_EQ(outputs.entries(), std::vector<std::string>{"out.wav"}) << what;
        }
    }
}

} // namespace
} // namespace tq::test
