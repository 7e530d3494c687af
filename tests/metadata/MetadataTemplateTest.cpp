// Templates: what validation refuses, the file form as jq and python read it, and the decoder's
// refusals; pictures come out of the file as the bytes that went in.
#include "main/metadata/MetadataTemplate.hpp"
#include "main/audio/clip/FileError.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using testsupport::readFile;
using testsupport::runProcess;
using testsupport::ScratchFolder;
using testsupport::writeFile;

std::vector<std::uint8_t> picture(const ScratchFolder& folder, const std::string& format) {
    const std::string path = folder.file("p." + format);
    EXPECT_EQ(runProcess({"convert", "-size", "5x4", "gradient:red-blue", format + ":" + path}).exitCode, 0);
    const std::string bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

MetadataTemplate valid() {
    MetadataTemplate t;
    t.name = "Test batch";
    t.fields = {{"IART", "Studio"}, {"ICMT", ""}};
    return t;
}

bool validates(const MetadataTemplate& t) {
    try {
        t.validate();
        return true;
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), FileError::readCorruptFile);
        return false;
    }
}

TEST(MetadataTemplate, ValidationCases) {
    ScratchFolder folder("tq-template.");
    const auto png = picture(folder, "png");
    const auto jpeg = picture(folder, "jpg");
    const auto gif = picture(folder, "gif");
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character of five code points
    struct Case {
        const char* name;
        std::function<void(MetadataTemplate&)> change;
        bool ok;
    } cases[] = {
        {"as made", [](MetadataTemplate&) {}, true},
        {"version 2", [](MetadataTemplate& t) { t.version = 2; }, false},
        {"blank name", [](MetadataTemplate& t) { t.name = " \n\t "; }, false},
        {"200 characters", [](MetadataTemplate& t) { t.name = std::string(199, 'n') + "é"; }, true},
        {"201 characters", [](MetadataTemplate& t) { t.name = std::string(201, 'n'); }, false},
        {"200 clusters",
         [&](MetadataTemplate& t) {
             t.name.clear();
             for (int i = 0; i < 200; ++i)
                 t.name += family;
         },
         true},
        {"unknown field", [](MetadataTemplate& t) { t.fields["unknown"] = "x"; }, false},
        {"65536 bytes",
         [](MetadataTemplate& t) {
             t.fields["ICMT"].clear();
             for (int i = 0; i < 32768; ++i)
                 t.fields["ICMT"] += "é";
         },
         true},
        {"65537 bytes", [](MetadataTemplate& t) { t.fields["ICMT"] = std::string(65537, 'x'); }, false},
        {"rule for an unchecked known field",
         [](MetadataTemplate& t) {
             t.rules = {{{"IGNR", MetadataRule::clear}}};
         },
         true},
        {"rule for an unknown field",
         [](MetadataTemplate& t) {
             t.rules = {{{"XXXX", MetadataRule::clear}}};
         },
         false},
        {"remove pictures", [](MetadataTemplate& t) { t.applyArtwork = true; }, true},
        {"PNG", [&](MetadataTemplate& t) { t.applyArtwork = true, t.artwork = png; }, true},
        {"JPEG",
         [&](MetadataTemplate& t) { t.applyArtwork = true, t.artwork = jpeg, t.artworkMIME = "image/jpeg"; },
         true},
        {"picture without the action", [&](MetadataTemplate& t) { t.artwork = png; }, false},
        {"GIF type",
         [&](MetadataTemplate& t) { t.applyArtwork = true, t.artwork = gif, t.artworkMIME = "image/gif"; },
         false},
        {"GIF bytes called PNG", [&](MetadataTemplate& t) { t.applyArtwork = true, t.artwork = gif; }, false},
        {"PNG called JPEG",
         [&](MetadataTemplate& t) { t.applyArtwork = true, t.artwork = png, t.artworkMIME = "image/jpeg"; },
         false},
        {"PNG signature, no image",
         [](MetadataTemplate& t) {
             t.applyArtwork = true,
             t.artwork = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
         },
         false},
        {"11-byte date replaced", [](MetadataTemplate& t) { t.fields["date"] = "2026-12-16X"; }, false},
        {"11-byte date as a template",
         [](MetadataTemplate& t) {
             t.fields["date"] = "{filename}X";
             t.rules = {{{"date", MetadataRule::templated}}};
         },
         true},
        {"accented description", [](MetadataTemplate& t) { t.fields["description"] = "café"; }, false},
    };
    for (const Case& c : cases) {
        MetadataTemplate t = valid();
        c.change(t);
        EXPECT_EQ(validates(t), c.ok) << c.name;
    }
}

TEST(MetadataTemplate, FileFormRoundTripsAndReadsAsSortedJson) {
    ScratchFolder folder("tq-template.");
    MetadataTemplate t = valid();
    EXPECT_EQ(MetadataTemplate::decoded(t.encoded()).encoded(), t.encoded());
    const MetadataTemplate back = MetadataTemplate::decoded(t.encoded());
    EXPECT_EQ(back.fields, t.fields) << "the empty ICMT value survives";
    ASSERT_TRUE(back.rules.has_value());
    EXPECT_TRUE(back.rules->empty());

    t.applyArtwork = true;
    t.artwork = picture(folder, "png");
    t.rules = {{{"IART", MetadataRule::missing}, {"ICMT", MetadataRule::templated}}};
    const std::string file = folder.file("t.brindlewick-metadata.json");
    writeFile(file, t.encoded());
    // Keys sorted at every level, and valid JSON by other readers.
    EXPECT_EQ(runProcess({"jq", "-S", ".", file}).output, runProcess({"jq", ".", file}).output);
    EXPECT_EQ(runProcess({"/usr/bin/python3", "-m", "json.tool", file}).exitCode, 0);
    EXPECT_EQ(runProcess({"jq", "-r", ".rules.IART", file}).output, "Fill missing\n");
    // The picture as base64 -d gives it back, and pngcheck accepts it.
    const std::string cover = folder.file("cover.png");
    ASSERT_EQ(
        runProcess({"sh", "-c", "jq -r .artwork '" + file + "' | base64 -d > '" + cover + "'"}).exitCode, 0);
    const std::string bytes = readFile(cover);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *t.artwork);
    EXPECT_EQ(runProcess({"pngcheck", cover}).exitCode, 0);
    const MetadataTemplate loaded = MetadataTemplate::decoded(readFile(file));
    EXPECT_EQ(loaded.artwork, t.artwork);
    EXPECT_EQ(loaded.rules, t.rules);
    EXPECT_NO_THROW(loaded.validate());

    // A file without "rules" and "artwork" loads with neither; unknown keys are ignored.
    const MetadataTemplate old = MetadataTemplate::decoded(
        R"({"applyArtwork":false,"artworkMIME":"image/png","fields":{},"name":"Old","version":1,"extra":3})");
    EXPECT_FALSE(old.rules.has_value());
    EXPECT_FALSE(old.artwork.has_value());
}

TEST(MetadataTemplate, DecodingRefusals) {
    const std::string good = valid().encoded();
    for (
        const char* bad : {
            R"({"artworkMIME":"image/png","fields":{},"name":"n","version":1})",
            R"({"applyArtwork":"no","artworkMIME":"image/png","fields":{},"name":"n","version":1})",
            R"({"applyArtwork":false,"artworkMIME":"image/png","fields":{"INAM":1},"name":"n","version":1})",
            R"({"applyArtwork":false,"artworkMIME":"image/png","fields":{},"name":"n","version":"1"})",
            R"({"applyArtwork":false,"artworkMIME":"image/png","fields":{},"name":"n","version":1,"rules":{"INAM":"replace"}})",
            R"({"applyArtwork":true,"artwork":"not base64!","artworkMIME":"image/png","fields":{},"name":"n","version":1})",
            R"([1,2])",
            "{",
        }) {
        EXPECT_THROW(MetadataTemplate::decoded(bad), FileError) << bad;
    }
    EXPECT_NO_THROW(MetadataTemplate::decoded(good));
}

} // namespace
} // namespace tq
