// TonquillOgg run as the application runs it: a child process with positional arguments, judged
// by its exit code, its one line on standard error, and what real players and checkers make of
// the files it writes.

#include "encoders/EncoderTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <ogg/ogg.h>
#include <set>
#include <sndfile.h>
#include <thread>
#include <vorbis/vorbisenc.h>

using namespace tq::test;

namespace {

const std::string kFailure =
    "Ogg audio processing failed: invalid settings, unsupported stream or damaged input.\n";

RunResult ogg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), helper("TonquillOgg"));
    return run(arguments);
}

void expectFailure(const RunResult& result, int exitCode, const std::string& what) {
    EXPECT_EQ(result.exitCode, exitCode) << what;
    EXPECT_EQ(result.error, kFailure) << what;
    EXPECT_EQ(result.output, "") << what;
}

// The pages and packets of an Ogg file, the packets taken from its first logical stream.
struct OggView {
    std::vector<long> serials; // one per page
    std::vector<std::string> packets;
};

OggView readOgg(const std::string& path) {
    const std::string bytes = readFile(path);
    OggView view;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_stream_state stream;
    bool streamStarted = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        view.serials.push_back(ogg_page_serialno(&page));
        if (!streamStarted) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamStarted = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno) continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1)
            view.packets.emplace_back(reinterpret_cast<const char*>(packet.packet), packet.bytes);
    }
    if (streamStarted) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return view;
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

// An Ogg Vorbis stream written directly with libvorbis, so that the fixtures can sit exactly on
// the limits the decoder enforces, or lie about themselves.
struct VorbisFixture {
    int channels = 1;
    long rate = 8000;
    std::int64_t frames = 800;
    long claimedRate = 0;          // when set, the identification header says this rate
    std::int64_t claimedExtra = 0; // frames the final granule position claims beyond the audio
};

void writeVorbis(const std::string& path, const VorbisFixture& fixture) {
    vorbis_info info;
    vorbis_info_init(&info);
    ASSERT_EQ(vorbis_encode_init_vbr(&info, fixture.channels, fixture.rate, 0.0f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    std::string out;
    auto emit = [&](ogg_page& page) {
        if (fixture.claimedExtra && ogg_page_eos(&page)) {
            ogg_int64_t granule = ogg_page_granulepos(&page) + fixture.claimedExtra;
            for (int i = 0; i < 8; ++i)
                page.header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
            ogg_page_checksum_set(&page);
        }
        out.append(reinterpret_cast<char*>(page.header), page.header_len);
        out.append(reinterpret_cast<char*>(page.body), page.body_len);
    };
    ogg_packet id, tags, books;
    vorbis_analysis_headerout(&dsp, &comment, &id, &tags, &books);
    std::string patchedId(reinterpret_cast<char*>(id.packet), id.bytes);
    if (fixture.claimedRate) {
        for (int i = 0; i < 4; ++i)
            patchedId[12 + i] = char(fixture.claimedRate >> (8 * i));
        id.packet = reinterpret_cast<unsigned char*>(patchedId.data());
    }
    ogg_stream_packetin(&stream, &id);
    ogg_stream_packetin(&stream, &tags);
    ogg_stream_packetin(&stream, &books);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        emit(page);
    auto drain = [&] {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // A page per packet: every page has a granule position, so the decoder takes
                // the start of the stream from the first one and the total from the last.
                while (ogg_stream_flush(&stream, &page))
                    emit(page);
            }
        }
    };
    for (std::int64_t done = 0; done < fixture.frames;) {
        const int n = int(std::min<std::int64_t>(65536, fixture.frames - done));
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int c = 0; c < fixture.channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer[c][i] = 0.25f * float(std::sin(0.05 * double(done + i)));
        vorbis_analysis_wrote(&dsp, n);
        drain();
        done += n;
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    writeFile(path, out);
}

TEST(TonquillOggArguments, WrongArgumentCountsAndWordsExitTwoWithTheMessage) {
    ScratchFolder folder;
    const std::string in = folder / "stereo-48000.wav", out = folder / "out.ogg";
    writeSine(in, 48000, 2, 4800, 440, 0.5);
    const std::vector<std::vector<std::string>> calls = {
        {},
        {"decode"},
        {"decode", in},
        {"opus", in, out, "128"},
        {"opus", in, out, "128", "vbr"},
        {"opus", in, out, "128", "vbr", "6.0", "extra"},
        {"Decode", in, out},
        {"opus", in, out},
        {"decode", in, out, "x"},
    };
    for (const auto& call : calls) {
        expectFailure(ogg(call), 2, std::to_string(call.size()) + " arguments");
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"stereo-48000.wav"});
    }
}

TEST(TonquillOggArguments, FailuresAfterTheArgumentCheckExitOneAndLeaveNothingBehind) {
    ScratchFolder folder;
    const std::string stereo = folder / "stereo-48000.wav", three = folder / "three-channels.wav",
                      text = folder / "not-audio.txt", opus = folder / "valid.opus";
    writeSine(stereo, 48000, 2, 4800, 440, 0.5);
    writeSine(three, 48000, 3, 4800, 440, 0.3);
    writeFile(text, "this is not audio\n");
    ASSERT_EQ(ogg({"opus", stereo, opus, "96", "vbr", "6.0"}).exitCode, 0);
    std::filesystem::create_directory(folder / "a-folder");
    const std::string missing = folder / "missing";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"decode of a missing file", {"decode", missing, folder / "out.wav"}},
        {"decode of text", {"decode", text, folder / "out.wav"}},
        {"decode of a WAV file", {"decode", stereo, folder / "out.wav"}},
        {"decode to an unknown container", {"decode", opus, folder / "out.xyz"}},
        {"decode into a missing folder", {"decode", opus, missing + "/out.wav"}},
        {"decode onto a folder", {"decode", opus, folder / "a-folder"}},
        {"opus of a missing file", {"opus", missing, folder / "out.opus", "128", "vbr", "6.0"}},
        {"opus of text", {"opus", text, folder / "out.opus", "128", "vbr", "6.0"}},
        {"opus of three channels", {"opus", three, folder / "out.opus", "128", "vbr", "6.0"}},
        {"vorbis of three channels", {"vorbis", three, folder / "out.ogg", "128", "vbr", "6.0"}},
        {"opus at 0 kbit/s", {"opus", stereo, folder / "out.opus", "0", "vbr", "6.0"}},
        {"opus at a bit rate that is no number", {"opus", stereo, folder / "out.opus", "fast", "cbr", "6.0"}},
        {"opus at a negative bit rate", {"opus", stereo, folder / "out.opus", "-64", "vbr", "6.0"}},
        {"opus at a bit rate beyond any integer",
         {"opus", stereo, folder / "out.opus", "99999999999", "vbr", "6"}},
        {"opus into a missing folder", {"opus", stereo, missing + "/out.opus", "128", "vbr", "6.0"}},
        {"opus onto a folder", {"opus", stereo, folder / "a-folder", "128", "vbr", "6.0"}},
        {"vorbis below libvorbis's lowest quality",
         {"vorbis", stereo, folder / "out.ogg", "128", "vbr", "-5"}},
        {"vorbis into a missing folder", {"vorbis", stereo, missing + "/out.ogg", "128", "vbr", "6.0"}},
        // The input itself, however the path is spelt: refused before anything is written.
        {"decode onto its input", {"decode", opus, opus}},
        {"opus onto its input", {"opus", stereo, stereo, "128", "vbr", "6.0"}},
        {"vorbis onto its input by another path",
         {"vorbis", stereo, folder.path() + "/./stereo-48000.wav", "128", "vbr", "6.0"}},
    };
    const std::string sources = readFile(stereo) + readFile(opus);
    const auto before = folder.entries();
    for (const auto& [what, call] : cases) {
        expectFailure(ogg(call), 1, what);
        EXPECT_EQ(folder.entries(), before) << what;
    }
    EXPECT_EQ(readFile(stereo) + readFile(opus), sources);
}

// Paths up to the system's limit, not libsndfile's 1024 bytes: every operation.
TEST(TonquillOggArguments, LongPathsAreTaken) {
    ScratchFolder folder;
    std::string deep = folder.path();
    while (deep.size() < 1500)
        deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    // Written and read at short paths: the suite's own reader and writer are libsndfile too.
    writeSine(folder / "in.wav", 48000, 2, 4800, 440, 0.5);
    std::filesystem::rename(folder / "in.wav", deep + "/in.wav");
    for (const char* codec : {"opus", "vorbis"}) {
        const std::string out = deep + "/out." + codec;
        const RunResult encoded = ogg({codec, deep + "/in.wav", out, "128", "vbr", "6.0"});
        EXPECT_EQ(encoded.exitCode, 0) << codec << encoded.error;
        const RunResult decoded = ogg({"decode", out, deep + "/decoded-" + codec + ".wav"});
        EXPECT_EQ(decoded.exitCode, 0) << codec << decoded.error;
        std::filesystem::rename(deep + "/decoded-" + codec + ".wav", folder / "decoded.wav");
        EXPECT_EQ(readAudio(folder / "decoded.wav").channels, 2) << codec;
    }
}

TEST(TonquillOggOpus, EncodesFilesThatCheckersAcceptAndThatDecodeAtTheSourceLevel) {
    ScratchFolder folder;
    const std::string in = folder / "sine-48000-stereo-2s.wav", opus = folder / "out.opus";
    writeSine(in, 48000, 2, 96000, 1000, 0.5);
    const Audio source = readAudio(in);
    const RunResult encoded = ogg({"opus", in, opus, "128", "vbr", "6.0"});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.error;
    EXPECT_EQ(encoded.error + encoded.output, "");

    const RunResult info = run({"opusinfo", opus});
    EXPECT_EQ(info.exitCode, 0) << info.output << info.error;
    EXPECT_NE(info.output.find("ENCODER=Lorvane Brindlewick"), std::string::npos) << info.output;
    EXPECT_EQ(run({"ogginfo", opus}).exitCode, 0);
    const ProbedStream probed = probe(opus);
    EXPECT_EQ(probed.codec, "opus");
    EXPECT_EQ(probed.rate, 48000);
    EXPECT_EQ(probed.channels, 2);
    EXPECT_NEAR(probed.duration, 2.0, 0.02);

    const std::string decoded = folder / "decoded.wav", reference = folder / "opusdec-float.wav";
    ASSERT_EQ(ogg({"decode", opus, decoded}).exitCode, 0);
    ASSERT_EQ(run({"opusdec", "--quiet", "--float", opus, reference}).exitCode, 0);
    const Audio ours = readAudio(decoded), theirs = readAudio(reference);
    EXPECT_EQ(ours.rate, 48000);
    EXPECT_EQ(ours.channels, 2);
    EXPECT_EQ(ours.frames(), 96000);
    EXPECT_EQ(ours.frames(), theirs.frames());
    EXPECT_LT(maxDifference(ours, theirs), 1e-4);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(rmsDb(ours, c, 4800, 91200), rmsDb(source, c, 4800, 91200), 0.2) << "channel " << c;
}

TEST(TonquillOggOpus, DecodesAt48000WhateverTheRateTheHeaderRecords) {
    ScratchFolder folder;
    const std::string in = folder / "sine-16000-mono-1s.wav", opus = folder / "out.opus";
    writeSine(in, 16000, 1, 16000, 500, 0.5, -1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(ogg({"opus", in, opus, "64", "cbr", "6.0"}).exitCode, 0);
    EXPECT_NE(run({"opusinfo", opus}).output.find("Original sample rate: 16000 Hz"), std::string::npos);
    ASSERT_EQ(ogg({"decode", opus, folder / "decoded.wav"}).exitCode, 0);
    const Audio decoded = readAudio(folder / "decoded.wav");
    EXPECT_EQ(decoded.rate, 48000);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(double(decoded.frames()), 48000.0, 48.0);
    EXPECT_NEAR(rmsDb(decoded, 0, 4800, 43200), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.3);
}

TEST(TonquillOggOpus, OnlyTheExactWordCbrTurnsVariableBitRateOff) {
    ScratchFolder folder;
    // Sound then silence: with VBR on, the packets shrink in the silent half.
    const std::string in = folder / "sine-then-silence-48000-stereo.wav";
    writeSine(in, 48000, 2, 96000, 1000, 0.5, 48000);
    const std::vector<std::pair<std::string, bool>> modes = {
        {"cbr", true}, {"vbr", false}, {"CBR", false}, {"cbr ", false}, {"", false}};
    for (const auto& [word, constant] : modes) {
        const std::string out = folder / "mode.opus";
        ASSERT_EQ(ogg({"opus", in, out, "96", word, "6.0"}).exitCode, 0) << word;
        const OggView view = readOgg(out);
        ASSERT_GT(view.packets.size(), 50u);
        std::set<std::size_t> sizes;
        for (std::size_t i = 2; i < view.packets.size(); ++i)
            sizes.insert(view.packets[i].size());
        if (constant) {
            EXPECT_EQ(sizes, std::set<std::size_t>{96000 / 50 / 8}) << "'" << word << "'";
        } else {
            EXPECT_GT(sizes.size(), 5u) << "'" << word << "'";
        }
    }
}

// A source of no frames has nothing to encode: both codecs refuse it and write nothing (libopusenc
// could not even drain such a stream).
TEST(TonquillOggEncode, AnEmptyInputIsRefusedByBothCodecs) {
    ScratchFolder folder;
    const std::string in = folder / "empty-48000-stereo.wav";
    writeSine(in, 48000, 2, 0, 440, 0.5);
    expectFailure(ogg({"opus", in, folder / "empty.opus", "128", "vbr", "6.0"}), 1, "opus");
    expectFailure(ogg({"vorbis", in, folder / "empty.ogg", "128", "vbr", "6.0"}), 1, "vorbis");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"empty-48000-stereo.wav"});
}

TEST(TonquillOggVorbis, EncodesAtTheGivenQualityWhateverTheBitRateAndModeWords) {
    ScratchFolder folder;
    const std::string in = folder / "sine-44100-stereo-2s.wav";
    writeSine(in, 44100, 2, 88200, 1000, 0.5);
    const Audio source = readAudio(in);
    const std::string a = folder / "q6.ogg", b = folder / "q6-other-words.ogg", c = folder / "q2.ogg";
    ASSERT_EQ(ogg({"vorbis", in, a, "128", "vbr", "6.0"}).exitCode, 0);
    // Any codec word but "opus" means Vorbis; bit rate and mode word only have to be there.
    ASSERT_EQ(ogg({"flac", in, b, "not-a-number", "cbr", "6"}).exitCode, 0);
    ASSERT_EQ(ogg({"vorbis", in, c, "128", "vbr", "2.0"}).exitCode, 0);

    const RunResult info = run({"ogginfo", a});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_NE(info.output.find("ENCODER=Lorvane Brindlewick"), std::string::npos) << info.output;
    const ProbedStream probed = probe(b);
    EXPECT_EQ(probed.codec, "vorbis");
    EXPECT_EQ(probed.rate, 44100);
    EXPECT_EQ(probed.channels, 2);
    EXPECT_NEAR(probed.duration, 2.0, 0.001);

    vorbis_info expected;
    vorbis_info_init(&expected);
    ASSERT_EQ(vorbis_encode_init_vbr(&expected, 2, 44100, 0.6f), 0);
    const OggView viewA = readOgg(a), viewB = readOgg(b), viewC = readOgg(c);
    ASSERT_GE(viewA.packets.size(), 3u);
    EXPECT_EQ(long(littleEndian32(viewA.packets[0], 20)), expected.bitrate_nominal);
    EXPECT_TRUE(viewA.packets[0] == viewB.packets[0]);
    EXPECT_FALSE(viewA.packets[0] == viewC.packets[0]);
    vorbis_info_clear(&expected);
    EXPECT_EQ(viewA.packets.size(), viewB.packets.size());
    for (std::size_t i = 3; i < std::min(viewA.packets.size(), viewB.packets.size()); ++i)
        ASSERT_TRUE(viewA.packets[i] == viewB.packets[i]) << "audio packet " << i;
    // Each encode draws its own serial number.
    EXPECT_NE(viewA.serials.front(), viewB.serials.front());

    const std::string decoded = folder / "decoded.wav", reference = folder / "oggdec.wav";
    ASSERT_EQ(ogg({"decode", a, decoded}).exitCode, 0);
    ASSERT_EQ(run({"oggdec", "--quiet", "-o", reference, a}).exitCode, 0);
    const Audio ours = readAudio(decoded), theirs = readAudio(reference);
    EXPECT_EQ(ours.rate, 44100);
    EXPECT_EQ(ours.frames(), 88200);
    EXPECT_EQ(ours.frames(), theirs.frames());
    EXPECT_LT(maxDifference(ours, theirs), 1.5 / 32768);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR(rmsDb(ours, ch, 4410, 83790), rmsDb(source, ch, 4410, 83790), 0.2) << "channel " << ch;
}

TEST(TonquillOggDecode, RefusesStreamsOutsideTheImportLimits) {
    ScratchFolder folder;
    struct Case {
        std::string name;
        VorbisFixture fixture;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"16ch-8000hz-800", {16, 8000, 800}, 0},
        {"17ch-8000hz-800", {17, 8000, 800}, 1},
        {"1ch-claims-7999hz-800", {1, 8000, 800, 7999}, 1},
        {"1ch-8000hz-empty", {1, 8000, 0}, 1},
        {"1ch-8000hz-600s", {1, 8000, 4'800'000}, 0},
        {"1ch-8000hz-600s-and-1-frame", {1, 8000, 4'800'001}, 1},
        {"16ch-8000hz-over-64mi-samples", {16, 8000, 4'194'305}, 1},
        {"1ch-8000hz-8000-claims-8000-more", {1, 8000, 8000, 0, 8000}, 1},
    };
    for (const auto& [name, fixture, exitCode] : cases) {
        const std::string in = folder / (name + ".ogg"), out = folder / (name + ".wav");
        writeVorbis(in, fixture);
        const RunResult result = ogg({"decode", in, out});
        if (exitCode != 0) {
            expectFailure(result, exitCode, name);
            EXPECT_FALSE(std::filesystem::exists(out)) << name;
            continue;
        }
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.error;
        const Audio decoded = readAudio(out);
        EXPECT_EQ(decoded.channels, fixture.channels) << name;
        EXPECT_EQ(decoded.rate, fixture.rate) << name;
        EXPECT_EQ(decoded.frames(), fixture.frames) << name;
        std::filesystem::remove(out);
    }
}

TEST(TonquillOggDecode, RefusesChainedOpus) {
    ScratchFolder folder;
    const std::string in = folder / "sine-48000-stereo.wav";
    writeSine(in, 48000, 2, 24000, 440, 0.5);
    ASSERT_EQ(run({"opusenc", "--quiet", "--serial", "1", in, folder / "first.opus"}).exitCode, 0);
    ASSERT_EQ(run({"opusenc", "--quiet", "--serial", "2", in, folder / "second.opus"}).exitCode, 0);
    const std::string chained = folder / "two-links.opus";
    writeFile(chained, readFile(folder / "first.opus") + readFile(folder / "second.opus"));
    ASSERT_EQ(ogg({"decode", folder / "first.opus", folder / "one-link.wav"}).exitCode, 0);
    expectFailure(ogg({"decode", chained, folder / "two-links.wav"}), 1, "two links");
}

TEST(TonquillOggDecode, WritesFloatPcmInTheContainerTheExtensionNames) {
    ScratchFolder folder;
    const std::string in = folder / "sine.wav", opus = folder / "sine.opus";
    writeSine(in, 48000, 2, 9600, 440, 0.5);
    ASSERT_EQ(ogg({"opus", in, opus, "128", "vbr", "6.0"}).exitCode, 0);
    const std::vector<std::pair<std::string, int>> containers = {{"out.wav", SF_FORMAT_WAV},
                                                                 {"OUT.WAV", SF_FORMAT_WAV},
                                                                 {"out.caf", SF_FORMAT_CAF},
                                                                 {"out.aiff", SF_FORMAT_AIFF}};
    for (const auto& [name, major] : containers) {
        ASSERT_EQ(ogg({"decode", opus, folder / name}).exitCode, 0) << name;
        SF_INFO info{};
        SNDFILE* file = sf_open((folder / name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name;
        sf_close(file);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, major) << name;
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << name;
        EXPECT_EQ(info.frames, 9600) << name;
    }
}

TEST(TonquillOggOutput, AFailedRunKeepsTheFileAlreadyAtTheOutputPath) {
    ScratchFolder folder;
    const std::string in = folder / "sine.wav", opus = folder / "sine.opus",
                      damaged = folder / "damaged.opus";
    writeSine(in, 48000, 2, 48000 * 5, 440, 0.5);
    ASSERT_EQ(ogg({"opus", in, opus, "128", "vbr", "6.0"}).exitCode, 0);
    // Damage a page in the middle: its checksum fails and the decoder meets a hole.
    std::string bytes = readFile(opus);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    writeFile(damaged, bytes);

    const std::string kept = "a file the user already had";
    const std::string keptWav = folder / "kept.wav", keptOpus = folder / "kept.opus";
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {keptWav, {"decode", damaged, keptWav}},
        {keptOpus, {"opus", in, keptOpus, "0", "vbr", "6.0"}},
    };
    for (const auto& [out, call] : cases) {
        writeFile(out, kept);
        const auto before = folder.entries();
        expectFailure(ogg(call), 1, out);
        EXPECT_TRUE(readFile(out) == kept) << out;
        EXPECT_EQ(folder.entries(), before) << out;
    }
    // A successful run replaces it.
    ASSERT_EQ(ogg({"decode", opus, keptWav}).exitCode, 0);
    EXPECT_EQ(readAudio(keptWav).frames(), 48000 * 5);
}

TEST(TonquillOggOutput, AnInterruptedEncodeLeavesNoPartialFile) {
    ScratchFolder folder;
    const std::string in = folder / "sine-48000-stereo-90s.wav";
    writeSine(in, 48000, 2, 48000 * 90, 440, 0.5, -1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"opus", "out.opus", SIGTERM},
        {"vorbis", "out.ogg", SIGINT},
        // As a crash inside a codec library would end it.
        {"opus", "out.opus", SIGABRT},
    };
    for (const auto& [codec, name, signalNumber] : cases) {
        const std::string out = folder / name;
        writeFile(out, "previous export");
        const auto before = folder.entries();
        ScratchFolder logs;
        const int pid = start({helper("TonquillOgg"), codec, in, out, "128", "vbr", "6.0"}, logs.path());
        // Wait until the encode has its temporary file beside the output, then interrupt it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (folder.entries().size() == before.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GT(folder.entries().size(), before.size()) << codec;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signalNumber);
        const RunResult result = wait(pid, logs.path());
        EXPECT_EQ(result.signal, signalNumber) << codec;
        EXPECT_TRUE(readFile(out) == "previous export") << codec;
        EXPECT_EQ(folder.entries(), before) << codec;
    }
}

} // namespace
