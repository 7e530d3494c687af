// Tagged copies read back by independent readers (exiftool, ffprobe/ffmpeg, libsndfile's tools,
// mid3v2 and eyeD3 on the cut-out tag), and files tagged by those tools read by us. The audio
// bytes of a copy always equal the source's.
#include "main/metadata/ID3Artwork.hpp"
#include "tests/metadata/MetadataTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tq {
namespace {

using namespace metadatatest;
using testsupport::readFile;
using testsupport::runProcess;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// Distribution tools run under the system's own interpreter, whatever python3 PATH names first.
constexpr const char* systemPython = "/usr/bin/python3";

std::string output(const std::vector<std::string>& command) {
    const auto result = runProcess(command);
    EXPECT_EQ(result.exitCode, 0) << command[0] << ": " << result.error;
    return result.output;
}

Bytes payload(const WaveDocument& document, std::string_view id) {
    for (const WaveChunk& chunk : document.chunks)
        if (chunk.is(id)) return chunk.payload.copy();
    return {};
}

class TaggedCopies : public ::testing::Test {
  protected:
    void SetUp() override {
        source = folder.file("source.wav");
        ASSERT_EQ(runProcess({"sox", "-D", "-n", "-r", "48000", "-c", "2", "-b", "24", source, "synth",
                              "0.25", "sine", "440", "vol", "0.5"})
                      .exitCode,
                  0);
        cover = folder.file("cover.png");
        ASSERT_EQ(runProcess({"convert", "-size", "8x6", "gradient:red-blue", "png:" + cover}).exitCode, 0);
    }

    ScratchFolder folder{"tq-tags."};
    std::string source, cover;
};

TEST_F(TaggedCopies, OtherReadersSeeOurFieldsAndCoverAndTheSameAudio) {
    const Bytes original = load(source);
    const Bytes picture = load(cover);
    const WaveDocument document = WaveDocument::read(original).withArtwork(picture, "image/png");
    const MetadataValues values{{"INAM", "Grüße aus Köln"},
                                {"IART", "An Artist"},
                                {"ICMT", "A comment"},
                                {"description", "Take one"},
                                {"originator", "Brindle"},
                                {"date", "2026-12-16"},
                                {"time", "10:20:30"},
                                {"timeReference", "4294967300"},
                                {"codingHistory", "A=PCM,F=48000,W=24,M=stereo"}};
    const std::string copy = folder.file("copy.wav");
    save(copy, document.edited(values));

    const auto exif =
        nlohmann::json::parse(output({"exiftool", "-j", "-a", "-G1", "-charset", "RIFF=UTF8", copy}))[0];
    EXPECT_EQ(exif["RIFF:Title"], "Grüße aus Köln");
    EXPECT_EQ(exif["RIFF:Artist"], "An Artist");
    EXPECT_EQ(exif["RIFF:Comment"], "A comment");
    EXPECT_EQ(exif["RIFF:Description"], "Take one");
    EXPECT_EQ(exif["RIFF:Originator"], "Brindle");
    EXPECT_EQ(exif["RIFF:TimeReference"], 4294967300ull);
    EXPECT_EQ(exif["RIFF:CodingHistory"], "A=PCM,F=48000,W=24,M=stereo");
    EXPECT_TRUE(exif.contains("ID3v2_3:Picture")) << exif.dump(1);

    const auto probe = nlohmann::json::parse(
        output({"ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", copy}));
    EXPECT_EQ(probe["format"]["tags"]["title"], "Grüße aus Köln");
    EXPECT_EQ(probe["format"]["tags"]["time_reference"], "4294967300");
    const std::string extracted = folder.file("extracted.png");
    output({"ffmpeg", "-v", "error", "-i", copy, "-map", "0:v", "-c", "copy", "-f", "image2", extracted});
    EXPECT_EQ(load(extracted), picture);

    const std::string sndfile =
        output({"sndfile-metadata-get", "--bext-description", "--bext-originator", copy});
    EXPECT_NE(sndfile.find("Take one"), std::string::npos) << sndfile;
    EXPECT_NE(sndfile.find("Brindle"), std::string::npos) << sndfile;
    EXPECT_EQ(runProcess({"sndfile-info", copy}).exitCode, 0);
    const auto media = nlohmann::json::parse(output({"mediainfo", "--Output=JSON", copy}));
    // mediainfo reads INFO text as Latin-1, so an ASCII field is compared.
    EXPECT_EQ(media["media"]["track"][0]["Comment"], "A comment") << media.dump(1);

    // The tag cut out of the copy, as the ID3 tools read it.
    const WaveDocument written = WaveDocument::read(load(copy));
    const std::string tag = folder.file("cover.id3");
    save(tag, payload(written, "id3 "));
    const std::string listed = output({"mid3v2", "-l", tag});
    EXPECT_NE(listed.find("image/png, " + std::to_string(picture.size()) + " bytes"), std::string::npos)
        << listed;
    const std::string eyed3 = output({"eyeD3", "--no-color", tag});
    EXPECT_NE(eyed3.find("FRONT_COVER Image: [Size: " + std::to_string(picture.size()) + " bytes]"),
              std::string::npos)
        << eyed3;

    // The audio bytes never change: the data chunk and ffmpeg's checksum of the stream.
    EXPECT_EQ(payload(written, "data"), payload(WaveDocument::read(original), "data"));
    const auto md5 = [](const std::string& f) {
        return output({"ffmpeg", "-v", "error", "-i", f, "-map", "0:a", "-c", "copy", "-f", "md5", "-"});
    };
    EXPECT_EQ(md5(copy), md5(source));
    EXPECT_EQ(load(source), original);
}

TEST_F(TaggedCopies, WeReadWhatOtherToolsWrote) {
    const std::string bysndfile = folder.file("sndfile.wav");
    output({"sndfile-metadata-set", "--bext-description", "Field recording", "--bext-originator", "Recorder",
            "--bext-orig-date", "2025-01-02", "--str-title", "Dawn", "--str-artist", "Someone", source,
            bysndfile});
    const MetadataValues fromSndfile = WaveDocument::read(load(bysndfile)).values();
    EXPECT_EQ(fromSndfile.at("INAM"), "Dawn");
    EXPECT_EQ(fromSndfile.at("IART"), "Someone");
    EXPECT_EQ(fromSndfile.at("description"), "Field recording");
    EXPECT_EQ(fromSndfile.at("originator"), "Recorder");
    EXPECT_EQ(fromSndfile.at("date"), "2025-01-02");

    const std::string byffmpeg = folder.file("ffmpeg.wav");
    output({"ffmpeg", "-v", "error", "-i", source, "-c", "copy", "-write_bext", "1", "-metadata",
            "description=From ffmpeg", "-metadata", "time_reference=96000", "-metadata", "title=Noon",
            byffmpeg});
    const MetadataValues fromFfmpeg = WaveDocument::read(load(byffmpeg)).values();
    EXPECT_EQ(fromFfmpeg.at("description"), "From ffmpeg");
    EXPECT_EQ(fromFfmpeg.at("timeReference"), "96000");
    EXPECT_EQ(fromFfmpeg.at("INAM"), "Noon");

    // ID3 tags of both versions made by mutagen (UTF-16 description), kept frames and all.
    const Bytes picture = load(cover);
    for (int version : {3, 4}) {
        const std::string tagged = folder.file("mutagen" + std::to_string(version) + ".wav");
        std::filesystem::copy_file(source, tagged);
        const std::string script = "import sys\n"
                                   "from mutagen.wave import WAVE\n"
                                   "from mutagen.id3 import TIT2, APIC\n"
                                   "f = WAVE(sys.argv[1]); f.add_tags()\n"
                                   "f.tags.add(TIT2(encoding=3, text='Mutagen title'))\n"
                                   "f.tags.add(APIC(encoding=1, mime='image/png', type=3, desc='cover', "
                                   "data=open(sys.argv[2], 'rb').read()))\n"
                                   "f.save(v2_version=int(sys.argv[3]))\n";
        output({systemPython, "-c", script, tagged, cover, std::to_string(version)});
        const WaveDocument document = WaveDocument::read(load(tagged));
        EXPECT_EQ(document.artwork(), picture) << version;
        const WaveDocument removed = document.withArtwork(std::nullopt, "");
        const auto kept = ID3Artwork::frames(removed.chunks.back().payload.span());
        EXPECT_EQ(kept.version, version);
        ASSERT_EQ(kept.frames.size(), 1u);
        EXPECT_EQ(kept.frames[0].idText(), "TIT2");
        const std::string stripped = folder.file("stripped.id3");
        save(stripped, removed.chunks.back().payload.copy());
        const std::string listed = output({"mid3v2", "-l", stripped});
        EXPECT_NE(listed.find("TIT2=Mutagen title"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("APIC"), std::string::npos) << listed;
    }

    // A version 2.4 tag written by eyeD3 into a tag file, carried in a WAV's chunk.
    const std::string eyed3 = folder.file("eyed3.id3");
    {
        const WaveDocument empty = WaveDocument::read(load(source)).withArtwork(std::nullopt, "");
        save(eyed3, empty.chunks.back().payload.copy());
    }
    output({"eyeD3", "--no-color", "-Q", "--to-v2.4", "-t", "Eye title", "--add-image",
            cover + ":FRONT_COVER", eyed3});
    std::vector<WaveChunk> list = WaveDocument::read(load(source)).chunks;
    list.push_back(WaveChunk::make("id3 ", ByteSlice(load(eyed3))));
    const WaveDocument carried = WaveDocument::read(WaveDocument(list).encoded());
    EXPECT_EQ(carried.artwork(), picture);
    EXPECT_EQ(ID3Artwork::frames(carried.chunks.back().payload.span()).version, 4);
}

} // namespace
} // namespace tq
