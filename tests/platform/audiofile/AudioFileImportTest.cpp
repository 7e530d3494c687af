// Reading files made at test time by third-party tools, compared with FFmpeg's own float decode of
// the same file; the refusals of the import; and round trips of our WAV writer.
#include "platform/audiofile/AudioFileImport.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/FileError.hpp"
#include "platform/audiofile/AudioFileReader.hpp"
#include "platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <optional>
#include <sstream>

using namespace tq;
using tqtest::runTool;
using tqtest::Scratch;

namespace {

void writeClip(const std::filesystem::path& file, const AudioClip& clip, bool floatSamples,
               const std::optional<std::string>& tag = std::nullopt) {
    tqtest::writeBytes(file, clip.wav(floatSamples, tag));
}

AudioClip ramp(int channels, int64_t frames, double rate) {
    std::vector<Samples> samples(static_cast<size_t>(channels), Samples(static_cast<size_t>(frames)));
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            samples[size_t(c)][size_t(i)] = float(std::sin(0.01 * double(i) * (c + 1)) * 0.5);
    return AudioClip::fromSamples(std::move(samples), rate);
}

void bigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}
void littleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
void append(std::vector<uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// A mono 48 kHz AIFF of `frames` frames declared with `bits` bits per sample and an SSND offset.
std::vector<uint8_t> aiffFile(int bits, uint32_t frames, uint32_t offset,
                              const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> body;
    append(body, "AIFFCOMM");
    bigEndian(body, 18, 4);
    bigEndian(body, 1, 2);
    bigEndian(body, frames, 4);
    bigEndian(body, uint64_t(bits), 2);
    // 48000 as an 80-bit extended number.
    bigEndian(body, 16383 + 15, 2);
    bigEndian(body, 48000ull << 48, 8);
    append(body, "SSND");
    bigEndian(body, 8 + samples.size(), 4);
    bigEndian(body, offset, 4);
    bigEndian(body, 0, 4);
    body.insert(body.end(), samples.begin(), samples.end());
    std::vector<uint8_t> file;
    append(file, "FORM");
    bigEndian(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A mono 16-bit RF64 file whose "ds64" sizes are all 0 over the samples that follow.
std::vector<uint8_t> rf64WithZeroSizes(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> file;
    append(file, "RF64");
    littleEndian(file, 0xFFFFFFFF, 4);
    append(file, "WAVEds64");
    littleEndian(file, 28, 4);
    for (int i = 0; i < 28; ++i)
        file.push_back(0);
    append(file, "fmt ");
    littleEndian(file, 16, 4);
    for (const auto& [value, bytes] : {std::pair{1, 2}, std::pair{1, 2}, std::pair{48000, 4},
                                       std::pair{96000, 4}, std::pair{2, 2}, std::pair{16, 2}})
        littleEndian(file, uint64_t(value), bytes);
    append(file, "data");
    littleEndian(file, 0xFFFFFFFF, 4);
    file.insert(file.end(), samples.begin(), samples.end());
    return file;
}

// A stereo master made by sox: two tones and a little noise, 0.6 s at 44100 Hz, as float WAV.
std::filesystem::path makeMaster(const Scratch& scratch) {
    auto master = scratch / "master-2ch-44100-f32.wav";
    auto made = runTool({"sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32",
                         master.string(), "synth", "0.6", "sine", "440", "sine", "660", "gain", "-6"});
    EXPECT_EQ(made.status, 0) << made.output;
    return master;
}

struct FormatCase {
    const char* name;              // file name, stating the format
    std::vector<std::string> tool; // command; "IN" and "OUT" are replaced by the paths
    const char* backend;           // expected reader, or "" when either may read it
    double tolerance;              // largest sample difference from FFmpeg's decode
    int64_t frameSlack;            // allowed difference in length from FFmpeg's decode
};

void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

class FormatRead : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatRead, matchesFfmpegDecode) {
    const FormatCase& format = GetParam();
    Scratch scratch;
    auto master = makeMaster(scratch);
    auto master16 = scratch / "master-2ch-44100-s16.wav";
    ASSERT_EQ(runTool({"sox", master.string(), "-b", "16", master16.string()}).status, 0);
    auto file = scratch / format.name;
    std::vector<std::string> command;
    for (const auto& arg : format.tool)
        command.push_back(arg == "IN"     ? master.string()
                          : arg == "IN16" ? master16.string()
                          : arg == "OUT"  ? file.string()
                                          : arg);
    auto made = runTool(command);
    ASSERT_EQ(made.status, 0) << made.output;

    if (*format.backend) {
        EXPECT_STREQ(AudioFileReader::open(file)->backend(), format.backend);
    }
    AudioClip clip = importAudioFile(file);
    ASSERT_EQ(clip.channelCount(), 2u);
    EXPECT_EQ(clip.rate, 44100);
    auto reference = tqtest::ffmpegDecode(file, 2, scratch.dir);
    ASSERT_EQ(reference.size(), 2u);
    const int64_t referenceFrames = int64_t(reference[0].size());
    EXPECT_LE(std::llabs(clip.frames() - referenceFrames), format.frameSlack)
        << clip.frames() << " vs " << referenceFrames;
    const int64_t common = std::min(clip.frames(), referenceFrames);
    double worst = 0;
    for (size_t c = 0; c < 2; ++c)
        for (int64_t i = 0; i < common; ++i)
            worst = std::max(worst, double(std::fabs(clip.channel(c)[size_t(i)] - reference[c][size_t(i)])));
    EXPECT_LE(worst, format.tolerance);
    EXPECT_GT(common, 20000);
    // Reading the file through without keeping it finds the same shape.
    const AudioFileShape shape = scanAudioFile(file);
    EXPECT_EQ(shape.channels, 2);
    EXPECT_EQ(shape.rate, clip.rate);
    EXPECT_EQ(shape.frames, clip.frames());
}

INSTANTIATE_TEST_SUITE_P(
    ThirdPartyFiles, FormatRead,
    testing::Values(
        FormatCase{"wav-s16.wav", {"sox", "IN", "-b", "16", "OUT"}, "sndfile", 0, 0},
        FormatCase{"wav-s24.wav", {"sox", "IN", "-b", "24", "OUT"}, "sndfile", 0, 0},
        FormatCase{"wav-f32.wav", {"sox", "IN", "-e", "floating-point", "-b", "32", "OUT"}, "sndfile", 0, 0},
        FormatCase{"aiff-s24.aiff", {"sox", "IN", "-b", "24", "OUT"}, "sndfile", 0, 0},
        FormatCase{"caf-s16be.caf",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "pcm_s16be", "OUT"},
                   "sndfile",
                   0,
                   0},
        FormatCase{"flac-s16.flac", {"flac", "-s", "-f", "IN16", "-o", "OUT"}, "sndfile", 0, 0},
        FormatCase{"alac.caf", {"ffmpeg", "-v", "error", "-i", "IN16", "-c:a", "alac", "OUT"}, "", 0, 0},
        FormatCase{
            "alac.m4a", {"ffmpeg", "-v", "error", "-i", "IN16", "-c:a", "alac", "OUT"}, "ffmpeg", 0, 0},
        // FFmpeg's decode keeps the encoder's end padding, which the track's length drops (the
        // length is checked against the container below).
        FormatCase{"aac-128k.m4a",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "aac", "-b:a", "128k", "OUT"},
                   "ffmpeg",
                   0,
                   2048},
        FormatCase{
            "aac-adts.aac", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "aac", "OUT"}, "ffmpeg", 0, 0},
        FormatCase{"mp3-lame-v2.mp3", {"lame", "--quiet", "-V2", "IN16", "OUT"}, "ffmpeg", 0, 0},
        // No Xing/LAME header: the length is only an estimate from the bit rate, and VBR makes it wrong.
        FormatCase{"mp3-lame-vbr-notag.mp3", {"lame", "--quiet", "-t", "-V0", "IN16", "OUT"}, "ffmpeg", 0, 0},
        FormatCase{"mp3-in-wav.wav",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "libmp3lame", "OUT"},
                   "ffmpeg",
                   0,
                   0}),
    [](const testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(AudioFileImport, readsSixteenChannelsAndRefusesSeventeen) {
    Scratch scratch;
    writeClip(scratch / "16ch.wav", ramp(16, 1000, 48000), true);
    AudioClip clip = importAudioFile(scratch / "16ch.wav");
    EXPECT_EQ(clip.channelCount(), 16u);
    EXPECT_EQ(clip.frames(), 1000);
    EXPECT_EQ(clip.channel(15), ramp(16, 1000, 48000).channel(15));

    auto seventeen = scratch / "17ch-sox.wav";
    ASSERT_EQ(runTool({"sox", "-n", "-r", "8000", "-c", "17", "-b", "16", seventeen.string(), "synth", "0.1",
                       "sine", "300"})
                  .status,
              0);
    try {
        importAudioFile(seventeen);
        FAIL() << "17 channels were read";
    } catch (const PluginError& error) {
        EXPECT_STREQ(error.what(), kImportBudgetMessage);
    }
}

TEST(AudioFileImport, refusesDamagedAndEmptyFiles) {
    Scratch scratch;
    // No frames at all.
    writeClip(scratch / "0frames.wav", AudioClip::fromSamples({Samples{}, Samples{}}, 44100), false);
    // One NaN sample deep in the second block.
    auto withNan = ramp(2, 70000, 44100);
    Samples damaged = withNan.channel(1);
    damaged[68000] = std::numeric_limits<float>::quiet_NaN();
    withNan.channels[1] = std::make_shared<const Samples>(damaged);
    writeClip(scratch / "nan-sample.wav", withNan, true);
    auto withInfinity = ramp(1, 100, 44100);
    Samples infinite = withInfinity.channel(0);
    infinite[0] = -std::numeric_limits<float>::infinity();
    writeClip(scratch / "inf-sample.wav", AudioClip::fromSamples({infinite}, 44100), true);
    // Headers that announce more frames than the files hold.
    auto full = ramp(2, 50000, 44100).wav(false);
    full.resize(full.size() / 2);
    tqtest::writeBytes(scratch / "wav-cut-in-half.wav", full);
    auto aiff = scratch / "aiff-whole.aiff";
    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", aiff.string(), "synth", "1", "sine",
                       "500"})
                  .status,
              0);
    auto aiffBytes = tqtest::readBytes(aiff);
    aiffBytes.resize(aiffBytes.size() / 3);
    tqtest::writeBytes(scratch / "aiff-cut.aiff", aiffBytes);
    // A CAF cut mid-sample: libsndfile calls it malformed and FFmpeg, which reads it next, sees
    // the broken last packet.
    auto caf = scratch / "caf-whole.caf";
    ASSERT_EQ(runTool({"sox", aiff.string(), caf.string()}).status, 0);
    auto cafBytes = tqtest::readBytes(caf);
    cafBytes.resize(cafBytes.size() / 2 + 1);
    tqtest::writeBytes(scratch / "caf-cut.caf", cafBytes);
    // Headers the libraries read past: 0 bits per sample (FFmpeg decodes noise of twice the
    // length), and three whose samples libsndfile loses to an empty file.
    const auto tone = [](int64_t frames) {
        std::vector<uint8_t> samples;
        for (int64_t i = 0; i < frames; ++i) {
            const auto value = uint16_t(int16_t(16384 * std::sin(0.05 * double(i))));
            samples.insert(samples.end(), {uint8_t(value >> 8), uint8_t(value)});
        }
        return samples;
    };
    tqtest::writeBytes(scratch / "aiff-0-bits.aiff", aiffFile(0, 4800, 0, tone(4800)));
    tqtest::writeBytes(scratch / "aiff-offset-huge.aiff", aiffFile(16, 4800, 0xFFFFFFF0, tone(4800)));
    tqtest::writeBytes(scratch / "aiff-offset-past.aiff", aiffFile(16, 4800, 9700, tone(4800)));
    tqtest::writeBytes(scratch / "rf64-ds64-0.wav", rf64WithZeroSizes(tone(98304)));
    tqtest::writeBytes(scratch / "aiff-16-bits.aiff", aiffFile(16, 4800, 0, tone(4800)));
    EXPECT_EQ(importAudioFile(scratch / "aiff-16-bits.aiff").frames(), 4800);

    // A whole read that keeps nothing refuses them alike.
    for (const auto read : {+[](const std::filesystem::path& file) { importAudioFile(file); },
                            +[](const std::filesystem::path& file) { scanAudioFile(file); }}) {
        try {
            read(scratch / "0frames.wav");
            ADD_FAILURE() << "an empty file was read";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), kEmptyAudioMessage);
        }
        for (const char* name :
             {"nan-sample.wav", "inf-sample.wav", "wav-cut-in-half.wav", "aiff-cut.aiff", "caf-cut.caf",
              "aiff-0-bits.aiff", "aiff-offset-huge.aiff", "aiff-offset-past.aiff", "rf64-ds64-0.wav"}) {
            try {
                read(scratch / name);
                ADD_FAILURE() << name << " was read";
            } catch (const FileError& error) {
                EXPECT_EQ(error.code(), FileError::readCorruptFile) << name;
            }
        }
    }
}

// Files read through on several threads without being kept (lossless codecs that FFmpeg reads,
// and uncompressed or FLAC files that libsndfile reads): the frame count and the refusals are
// those of a read in order, for a whole file of many blocks, for one with damaged bytes in its
// middle and for one cut short.
TEST(AudioFileImport, readThroughMatchesTheImport) {
    Scratch scratch;
    const auto source = scratch / "noise-2ch-20s-s16.wav";
    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source.string(), "synth", "20",
                       "sine", "440", "whitenoise", "gain", "-6"})
                  .status,
              0);
    const auto outcome = [](auto read) {
        try {
            return "frames " + std::to_string(read());
        } catch (const std::exception& error) {
            return std::string("refused: ") + error.what();
        }
    };
    struct Case {
        const char* name;
        const char* codec;
        const char* backend;
    };
    for (const Case& c : {Case{"alac.m4a", "alac", "ffmpeg"}, Case{"flac.mka", "flac", "ffmpeg"},
                          Case{"flac.flac", "flac", "sndfile"}, Case{"s24.wav", "pcm_s24le", "sndfile"}}) {
        SCOPED_TRACE(c.name);
        const auto file = scratch / c.name;
        ASSERT_EQ(
            runTool({"ffmpeg", "-v", "error", "-i", source.string(), "-c:a", c.codec, file.string()}).status,
            0);
        ASSERT_STREQ(AudioFileReader::open(file)->backend(), c.backend);
        EXPECT_EQ(scanAudioFile(file).frames, 20 * 44100);
        const auto whole = tqtest::readBytes(file);
        auto damaged = whole;
        for (size_t i = whole.size() / 2; i < whole.size() / 2 + 4000; ++i)
            damaged[i] = uint8_t(i * 151);
        auto cut = whole;
        cut.resize(whole.size() * 6 / 10);
        for (const auto& [prefix, bytes] : {std::pair{"damaged-", damaged}, std::pair{"cut-", cut}}) {
            const auto broken = scratch / (prefix + std::string(c.name));
            tqtest::writeBytes(broken, bytes);
            EXPECT_EQ(outcome([&] { return scanAudioFile(broken).frames; }),
                      outcome([&] { return importAudioFile(broken).frames(); }))
                << broken.filename();
        }
    }
}

// The samples of a file read in order through the reader, block by block, as the import read them
// before FLAC was read on several threads; none when that read fails or ends short.
std::optional<std::vector<Samples>> readInOrder(const std::filesystem::path& file) {
    try {
        auto reader = AudioFileReader::open(file);
        const int64_t total = reader->frames();
        std::vector<Samples> channels(size_t(reader->channels()), Samples(size_t(total)));
        std::vector<float*> targets(channels.size());
        int64_t at = 0;
        while (at < total) {
            for (size_t c = 0; c < channels.size(); ++c)
                targets[c] = channels[c].data() + at;
            const int64_t got = reader->read(targets.data(), std::min<int64_t>(65536, total - at));
            if (got <= 0) return std::nullopt;
            at += got;
        }
        return channels;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// FLAC is decoded on several threads, a range of the file each: the samples are those of the read
// in order, bit for bit, at lengths on both sides of the shortest read so and with several channel
// counts, depths and block sizes; a file damaged in its middle or cut short is refused as before.
TEST(AudioFileImport, flacReadOnSeveralThreadsEqualsTheReadInOrder) {
    Scratch scratch;
    struct Case {
        int channels;
        int bits;
        int64_t frames;
        const char* blockSize;
    };
    for (const Case& c : {Case{1, 16, 524287, "4096"}, Case{1, 16, 524295, "4096"},
                          Case{2, 24, 1000003, "1152"}, Case{2, 16, 3 * 48000 * 10 + 17, "4608"},
                          Case{6, 16, 2100001, "4096"}, Case{3, 24, 800000, "576"}}) {
        const std::string name = std::to_string(c.channels) + "ch-" + std::to_string(c.bits) + "bit-" +
                                 std::to_string(c.frames) + "-b" + c.blockSize;
        SCOPED_TRACE(name);
        const auto wav = scratch / (name + ".wav");
        const auto flac = scratch / (name + ".flac");
        ASSERT_EQ(runTool({"sox", "-n", "-r", "48000", "-c", std::to_string(c.channels), "-b",
                           std::to_string(c.bits), wav.string(), "synth", std::to_string(c.frames) + "s",
                           "whitenoise", "sine", "300", "gain", "-3"})
                      .status,
                  0);
        ASSERT_EQ(runTool({"flac", "-s", "-f", "--channel-map=none",
                           "--blocksize=" + std::string(c.blockSize), wav.string(), "-o", flac.string()})
                      .status,
                  0);
        ASSERT_STREQ(AudioFileReader::open(flac)->backend(), "sndfile");
        const auto expected = readInOrder(flac);
        ASSERT_TRUE(expected);
        {
            // Read so indeed from two ranges of 2^18 frames on; a shorter file is read in order.
            auto reader = AudioFileReader::open(flac);
            std::vector<Samples> out(size_t(c.channels), Samples(size_t(c.frames)));
            std::vector<float*> targets;
            for (Samples& channel : out)
                targets.push_back(channel.data());
            ASSERT_EQ(reader->readInParallel(4, targets.data(), {}), c.frames >= 2 * 262144);
            if (c.frames >= 2 * 262144) {
                EXPECT_EQ(out, *expected);
            }
        }
        std::vector<double> fractions;
        const AudioClip clip = importAudioFile(flac, [&](double f) { fractions.push_back(f); });
        ASSERT_EQ(clip.channelCount(), size_t(c.channels));
        EXPECT_EQ(clip.frames(), c.frames);
        for (size_t ch = 0; ch < clip.channelCount(); ++ch)
            EXPECT_TRUE(std::memcmp(clip.channel(ch).data(), (*expected)[ch].data(),
                                    size_t(c.frames) * sizeof(float)) == 0)
                << "channel " << ch;
        ASSERT_FALSE(fractions.empty());
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        EXPECT_EQ(fractions.back(), 1.0);
        // A progress that throws stops the read, and what it threw reaches the caller.
        struct Stop {};
        EXPECT_THROW(importAudioFile(flac,
                                     [](double fraction) {
                                         if (fraction > 0) throw Stop{};
                                     }),
                     Stop);
        // The same read into memory mapped beforehand, as a helper's output is read.
        const AudioClip again = importAudioFile(flac, mappedChannels(size_t(c.channels), size_t(c.frames)));
        EXPECT_EQ(again.channel(0), clip.channel(0));
        EXPECT_EQ(again.channel(size_t(c.channels) - 1), clip.channel(size_t(c.channels) - 1));

        if (c.frames < 1000000) continue;
        const auto whole = tqtest::readBytes(flac);
        auto damaged = whole;
        for (size_t i = whole.size() * 3 / 4; i < whole.size() * 3 / 4 + 3000; ++i)
            damaged[i] = uint8_t(i * 151);
        auto cut = whole;
        cut.resize(whole.size() * 6 / 10);
        for (const auto& [prefix, bytes] : {std::pair{"damaged-", damaged}, std::pair{"cut-", cut}}) {
            const auto broken = scratch / (prefix + name + ".flac");
            tqtest::writeBytes(broken, bytes);
            const auto inOrder = readInOrder(broken);
            try {
                const AudioClip read = importAudioFile(broken);
                ASSERT_TRUE(inOrder) << broken.filename() << " read, where the read in order fails";
                for (size_t ch = 0; ch < read.channelCount(); ++ch)
                    EXPECT_EQ(read.channel(ch), (*inOrder)[ch]) << broken.filename();
            } catch (const std::exception& error) {
                EXPECT_FALSE(inOrder) << broken.filename() << " refused: " << error.what();
            }
        }
    }
}

TEST(AudioFileImport, refusesWhatIsNotAudio) {
    Scratch scratch;
    tqtest::writeBytes(scratch / "text.wav", {'b', 'a', 'd', ' ', 'i', 'n', 'p', 'u', 't', '\n'});
    EXPECT_THROW(importAudioFile(scratch / "text.wav"), FileError);
    try {
        importAudioFile(scratch / "missing.wav");
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), FileError::readNoSuchFile);
    }
    EXPECT_THROW(importAudioFile(scratch.dir), FileError);
    // A playlist must not make the reader open what it names.
    writeClip(scratch / "part.wav", ramp(1, 4410, 44100), false);
    std::ofstream(scratch / "list.m3u8") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.1,\n"
                                         << (scratch / "part.wav").string() << "\n#EXT-X-ENDLIST\n";
    EXPECT_THROW(importAudioFile(scratch / "list.m3u8"), PluginError);
}

// Paths beyond libsndfile's own 1024 bytes, up to what the system takes, are read; a refused file
// gives its descriptor back exactly once (the next one opened is the same number, still open).
TEST(AudioFileImport, readsLongPathsAndGivesBackWhatItRefuses) {
    Scratch scratch;
    std::filesystem::path folder = scratch.dir;
    while (folder.string().size() < 1200)
        folder /= std::string(200, 'd');
    std::filesystem::create_directories(folder);
    const AudioClip clip = ramp(2, 44100, 44100);
    writeClip(folder / "long.wav", clip, true);
    const AudioClip read = importAudioFile(folder / "long.wav");
    EXPECT_EQ(read.frames(), clip.frames());
    EXPECT_EQ(read.channel(1), clip.channel(1));

    tqtest::writeBytes(folder / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'});
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(importAudioFile(folder / "text.wav"), FileError);
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int second = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1) << "a descriptor was left open or closed twice";
    ::close(second);
    ::close(first);
}

TEST(AudioFileImport, memoryBudget) {
    constexpr uint64_t gib = 1ull << 30;
    EXPECT_EQ(importMemoryBudget(16 * gib), 8 * gib);
    EXPECT_EQ(importMemoryBudget(536870912), 268435456u);
    EXPECT_EQ(importMemoryBudget(536870911), 268435456u);
    EXPECT_EQ(importMemoryBudget(100), 268435456u);
    EXPECT_EQ(importMemoryBudget(16 * gib + 1), 8 * gib);
    EXPECT_GT(physicalMemoryBytes(), 0u);
    struct Shape {
        int64_t frames;
        int channels;
        double rate;
        bool fits;
    };
    for (const Shape& shape : std::vector<Shape>{{1073741824, 2, 48000, true},
                                                 {1073741825, 2, 48000, false},
                                                 {0, 2, 48000, false},
                                                 {1, 0, 48000, false},
                                                 {1, 17, 48000, false},
                                                 {1, 16, 48000, true},
                                                 {1, 1, 0, false},
                                                 {1, 1, std::numeric_limits<double>::infinity(), false},
                                                 {1, 1, std::nan(""), false}})
        EXPECT_EQ(importFits(shape.frames, shape.channels, shape.rate, 8 * gib), shape.fits)
            << shape.frames << " frames, " << shape.channels << " channels, " << shape.rate << " Hz";

    // Over a small budget, both the announced-length path and the growing path refuse.
    Scratch scratch;
    writeClip(scratch / "1ch-30000.wav", ramp(1, 30000, 44100), false);
    EXPECT_NO_THROW(importAudioFile(scratch / "1ch-30000.wav", {}, 120000));
    EXPECT_THROW(importAudioFile(scratch / "1ch-30000.wav", {}, 119996), PluginError);
    auto adts = scratch / "1ch-aac.aac";
    ASSERT_EQ(runTool({"ffmpeg", "-v", "error", "-i", (scratch / "1ch-30000.wav").string(), "-c:a", "aac",
                       adts.string()})
                  .status,
              0);
    EXPECT_NO_THROW(importAudioFile(adts, {}, 200000));
    try {
        importAudioFile(adts, {}, 40000);
        FAIL() << "the growing path passed its budget";
    } catch (const PluginError& error) {
        EXPECT_STREQ(error.what(), kImportBudgetMessage);
    }
}

TEST(AudioFileImport, progressAtMostOncePerPercentEndingAtOne) {
    Scratch scratch;
    // 100 blocks of 65536 frames.
    writeClip(scratch / "1ch-6553600.wav", AudioClip::fromSamples({Samples(6553600, 0.25f)}, 48000), false);
    std::vector<double> fractions;
    AudioClip clip = importAudioFile(scratch / "1ch-6553600.wav", [&](double f) { fractions.push_back(f); });
    EXPECT_EQ(clip.frames(), 6553600);
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(fractions.size(), 100u);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    // A length that is only estimated still ends at exactly 1.0 and never goes back.
    auto adts = scratch / "1ch-aac.aac";
    ASSERT_EQ(runTool({"ffmpeg", "-v", "error", "-i", (scratch / "1ch-6553600.wav").string(), "-t", "20",
                       adts.string()})
                  .status,
              0);
    fractions.clear();
    importAudioFile(adts, [&](double f) { fractions.push_back(f); });
    ASSERT_FALSE(fractions.empty());
    EXPECT_LE(fractions.size(), 101u);
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST(WavWriter, roundTripsThroughTheReader) {
    Scratch scratch;
    std::vector<Samples> samples(3, Samples(5000));
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 5000; ++i)
            samples[c][i] = float(std::sin(double(i) * 0.003 * double(c + 1))) * 0.999f;
    // Values a 16-bit file cannot carry exactly, and odd float values.
    samples[0][1] = 1.0f;
    samples[0][2] = -1.0f;
    samples[1][3] = 1e-30f;
    samples[1][4] = -0.0f;
    samples[2][5] = 3.5f;
    for (int channels : {1, 2, 3}) {
        std::vector<Samples> some(samples.begin(), samples.begin() + channels);
        AudioClip clip = AudioClip::fromSamples(some, 96000);
        auto floatFile = scratch / ("float-" + std::to_string(channels) + "ch.wav");
        auto pcmFile = scratch / ("pcm16-" + std::to_string(channels) + "ch.wav");
        writeClip(floatFile, clip, true, "ACN / N3D");
        writeClip(pcmFile, clip, false);
        AudioClip floats = importAudioFile(floatFile);
        AudioClip shorts = importAudioFile(pcmFile);
        ASSERT_EQ(floats.channelCount(), size_t(channels));
        EXPECT_EQ(floats.rate, 96000);
        for (int c = 0; c < channels; ++c) {
            const Samples& original = clip.channel(size_t(c));
            const Samples& back = floats.channel(size_t(c));
            ASSERT_EQ(back.size(), original.size());
            EXPECT_EQ(std::memcmp(back.data(), original.data(), original.size() * 4), 0) << channels;
            for (size_t i = 0; i < original.size(); ++i)
                ASSERT_NEAR(shorts.channel(size_t(c))[i], std::clamp(original[i], -1.0f, 1.0f), 7e-5)
                    << channels << " channels, channel " << c << " frame " << i;
        }
    }
}

TEST(WavWriter, filesPassThirdPartyCheckers) {
    Scratch scratch;
    struct Written {
        int channels;
        bool floatSamples;
        std::optional<std::string> tag;
        const char* ffprobeCodec;
    };
    for (const Written& w : std::vector<Written>{{1, false, std::nullopt, "pcm_s16le"},
                                                 {2, true, "ACN / N3D", "pcm_f32le"},
                                                 {4, true, "FuMa / WXYZ (first order)", "pcm_f32le"},
                                                 {4, false, "ACN / SN3D", "pcm_s16le"},
                                                 {9, true, "", "pcm_f32le"}}) {
        const std::string name = std::to_string(w.channels) + "ch-" + (w.floatSamples ? "f32" : "s16") +
                                 "-tag" + std::to_string(w.tag ? w.tag->size() : 0) + ".wav";
        auto file = scratch / name;
        writeClip(file, ramp(w.channels, 4800, 48000), w.floatSamples, w.tag);
        auto info = runTool({"sndfile-info", file.string()});
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_EQ(info.output.find("should be"), std::string::npos) << name << ":\n" << info.output;
        EXPECT_NE(info.output.find("Channels    : " + std::to_string(w.channels)), std::string::npos)
            << info.output;
        EXPECT_NE(info.output.find("Frames      : 4800"), std::string::npos) << info.output;
        auto probe =
            runTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate",
                     "-of", "default=noprint_wrappers=1", file.string()});
        EXPECT_EQ(probe.status, 0) << probe.output;
        EXPECT_EQ(probe.output, std::string("codec_name=") + w.ffprobeCodec +
                                    "\nsample_rate=48000\nchannels=" + std::to_string(w.channels) + "\n")
            << name;
    }
}

} // namespace

// The length read is the source's, to the sample: encoders' priming and end padding are dropped
// where the container says how much (MP4 edit lists and track lengths, Ogg pre-skip and granule
// positions, the LAME header), and for MP4 it equals the track length ffprobe states. ADTS says
// nothing of either, so there the length is that of every packet, as ffprobe counts them. Files
// made by FFmpeg and LAME and by our own export helpers.
namespace {

enum class Probe { none, stream, packets };

struct LengthCase {
    const char* name;
    std::vector<std::string> tool; // "IN" and "OUT" are replaced; "BIN/" names our own helpers
    Probe probe;                   // what ffprobe states that the length must equal
};

void PrintTo(const LengthCase& length, std::ostream* out) {
    *out << length.name;
}

// Seconds from ffprobe: the stream's duration, or where its last packet ends.
double probedSeconds(const std::filesystem::path& file, Probe probe) {
    const bool packets = probe == Probe::packets;
    const auto result = runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 packets ? "packet=pts_time,duration_time" : "stream=duration", "-of",
                                 "csv=p=0", file.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    if (!packets) return std::stod(result.output);
    double end = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto comma = line.find(','); comma != std::string::npos)
            end = std::max(end, std::stod(line.substr(0, comma)) + std::stod(line.substr(comma + 1)));
    return end;
}

class LengthAgreesWithProbe : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthAgreesWithProbe, toTheSample) {
    const LengthCase& length = GetParam();
    Scratch scratch;
    // 17 s at 44.1 kHz, not a whole number of AAC or MP3 frames; 48 kHz for Opus.
    const bool opus = std::string(length.name).find("opus") != std::string::npos;
    const std::string rate = opus ? "48000" : "44100";
    const auto master = scratch / "master.wav";
    ASSERT_EQ(runTool({"sox", "-n", "-r", rate, "-c", "2", "-b", "16", master.string(), "synth", "17", "sine",
                       "440", "sine", "660", "gain", "-6"})
                  .status,
              0);
    const auto file = scratch / length.name;
    std::vector<std::string> command;
    for (const auto& arg : length.tool)
        command.push_back(arg == "IN"               ? master.string()
                          : arg == "OUT"            ? file.string()
                          : arg.starts_with("BIN/") ? tq::testsupport::binDir() + arg.substr(3)
                                                    : arg);
    const auto made = runTool(command);
    ASSERT_EQ(made.status, 0) << made.output;

    const AudioClip clip = importAudioFile(file);
    const int64_t source = 17 * std::stoll(rate);
    if (length.probe == Probe::packets) {
        EXPECT_EQ(clip.frames(), std::llround(probedSeconds(file, length.probe) * clip.rate));
    } else {
        EXPECT_EQ(clip.frames(), source) << double(clip.frames()) / clip.rate << " s";
    }
    if (length.probe == Probe::stream) {
        EXPECT_EQ(std::llround(probedSeconds(file, length.probe) * clip.rate), clip.frames());
    }
    EXPECT_EQ(scanAudioFile(file).frames, clip.frames());
}

INSTANTIATE_TEST_SUITE_P(
    EncodedFiles, LengthAgreesWithProbe,
    testing::Values(
        LengthCase{
            "ffmpeg-aac.m4a", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "aac", "OUT"}, Probe::stream},
        LengthCase{"ffmpeg-aac-adts.aac",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "aac", "OUT"},
                   Probe::packets},
        LengthCase{
            "ffmpeg-alac.m4a", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "alac", "OUT"}, Probe::stream},
        LengthCase{"ffmpeg-mp3.mp3",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "libmp3lame", "OUT"},
                   Probe::none},
        LengthCase{
            "ffmpeg-opus.opus", {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "libopus", "OUT"}, Probe::none},
        LengthCase{"ffmpeg-vorbis.ogg",
                   {"ffmpeg", "-v", "error", "-i", "IN", "-c:a", "libvorbis", "OUT"},
                   Probe::none},
        LengthCase{"export-aac.m4a",
                   {"BIN/TonquillConvert", "-f", "m4af", "-d", "aac", "-b", "192000", "IN", "OUT"},
                   Probe::stream},
        LengthCase{"export-alac.m4a",
                   {"BIN/TonquillConvert", "-f", "m4af", "-d", "alac", "IN", "OUT"},
                   Probe::stream},
        LengthCase{"export-mp3.mp3", {"BIN/TonquillMP3", "IN", "OUT", "192", "cbr"}, Probe::none},
        LengthCase{
            "export-opus.opus", {"BIN/TonquillOgg", "opus", "IN", "OUT", "128", "vbr", "0"}, Probe::none},
        LengthCase{
            "export-vorbis.ogg", {"BIN/TonquillOgg", "vorbis", "IN", "OUT", "192", "vbr", "5"}, Probe::none}),
    [](const testing::TestParamInfo<LengthCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// An ADTS AAC or MP3 stream behind a large ID3v2 tag (all padding): FFmpeg needs the file's name
// to tell the AAC stream from the tag, and both open with the untagged stream's length.
TEST(TaggedStreams, OpenBehindLargeId3Tags) {
    Scratch scratch;
    const auto master = scratch / "master.wav";
    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", master.string(), "synth", "3", "sine",
                       "440", "gain", "-6"})
                  .status,
              0);
    for (const std::string codec : {"aac", "mp3"}) {
        const auto plain = scratch / ("plain." + codec);
        const auto made = runTool({"ffmpeg", "-v", "error", "-i", master.string(), "-c:a",
                                   codec == "aac" ? "aac" : "libmp3lame", plain.string()});
        ASSERT_EQ(made.status, 0) << made.output;
        const AudioClip untagged = importAudioFile(plain);
        ASSERT_GT(untagged.frames(), 44100 * 2) << codec;
        const std::vector<std::uint8_t> stream = tqtest::readBytes(plain);
        for (const std::size_t padding : {std::size_t(1'100'000), std::size_t(2'000'000)}) {
            // ID3v2.4 header: "ID3", version 4.0, no flags, the size as four 7-bit bytes.
            std::vector<std::uint8_t> tagged = {'I', 'D', '3', 4, 0, 0};
            for (int shift = 21; shift >= 0; shift -= 7)
                tagged.push_back(std::uint8_t((padding >> shift) & 0x7F));
            tagged.resize(tagged.size() + padding, 0);
            tagged.insert(tagged.end(), stream.begin(), stream.end());
            const auto file = scratch / ("tagged-" + std::to_string(padding) + "." + codec);
            tqtest::writeBytes(file, tagged);
            SCOPED_TRACE(file.filename().string());
            AudioClip clip;
            ASSERT_NO_THROW(clip = importAudioFile(file));
            EXPECT_EQ(clip.rate, 44100);
            EXPECT_EQ(clip.channels.size(), 2u);
            EXPECT_EQ(clip.frames(), untagged.frames());
            EXPECT_EQ(scanAudioFile(file).frames, clip.frames());
        }
    }
}

} // namespace
