// ID3 artwork: the tag reader and writer and the document's artwork operations, by their edge cases.
#include "main/metadata/ID3Artwork.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/metadata/MetadataError.hpp"
#include "tests/metadata/MetadataTestSupport.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace metadatatest;

void putBig(Bytes& out, std::uint32_t v) {
    const auto b = ID3Artwork::bigBytes(v);
    out.insert(out.end(), b.begin(), b.end());
}

void putSync(Bytes& out, std::uint32_t v) {
    const auto b = ID3Artwork::syncBytes(v);
    out.insert(out.end(), b.begin(), b.end());
}

Bytes frame(int version, std::string_view id, const Bytes& payload, Bytes flags = {0, 0}) {
    Bytes out = bytes(id);
    version == 4 ? putSync(out, std::uint32_t(payload.size())) : putBig(out, std::uint32_t(payload.size()));
    out.insert(out.end(), flags.begin(), flags.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes tag(int version, const Bytes& frames, int padding = 0, std::uint8_t flags = 0) {
    Bytes out = bytes("ID3");
    out.insert(out.end(), {std::uint8_t(version), 0, flags});
    putSync(out, std::uint32_t(frames.size() + padding));
    out.insert(out.end(), frames.begin(), frames.end());
    out.insert(out.end(), std::size_t(padding), 0);
    return out;
}

Bytes apic(const Bytes& picture, std::uint8_t encoding = 0, const Bytes& description = {0}) {
    Bytes payload{encoding};
    const Bytes mime = bytes("image/png");
    payload.insert(payload.end(), mime.begin(), mime.end());
    payload.insert(payload.end(), {0, 3});
    payload.insert(payload.end(), description.begin(), description.end());
    payload.insert(payload.end(), picture.begin(), picture.end());
    return payload;
}

const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};

TEST(ID3Artwork, IntegerForms) {
    const auto b = [](std::array<std::uint8_t, 4> a) { return Bytes(a.begin(), a.end()); };
    EXPECT_EQ(b(ID3Artwork::syncBytes(268'435'455)), (Bytes{0x7F, 0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(b(ID3Artwork::syncBytes(128)), (Bytes{0, 0, 1, 0}));
    EXPECT_EQ(b(ID3Artwork::bigBytes(258)), (Bytes{0, 0, 1, 2}));
    EXPECT_EQ(ID3Artwork::syncSafe(Bytes{0, 0, 2, 1}, 0), 257u);
    EXPECT_THROW(ID3Artwork::syncSafe(Bytes{0, 0, 0x80, 1}, 0), FileError);
    EXPECT_THROW(ID3Artwork::syncSafe(Bytes{0, 0, 1}, 0), FileError);
}

TEST(ID3Artwork, RewriteReplacesOnlyPicturesInTheTagsVersion) {
    const Bytes title = frame(3, "TIT2", bytes("\x03Song"));
    const Bytes v3 = tag(3, concat({title, frame(3, "APIC", apic(bytes("old")))}), 20);
    const Bytes rewritten = ID3Artwork::rewrite(std::span<const std::uint8_t>(v3), png, "image/png");
    const Bytes newApic = frame(3, "APIC", concat({Bytes{0}, bytes("image/png"), Bytes{0, 3, 0}, png}));
    EXPECT_EQ(rewritten, tag(3, concat({title, newApic}))) << "no padding after the frames";
    EXPECT_EQ(ID3Artwork::rewrite(std::span<const std::uint8_t>(v3), std::nullopt, ""), tag(3, title));

    const Bytes v4 = tag(4, frame(4, "TIT2", Bytes(200, 'x')));
    const auto parsed =
        ID3Artwork::frames(ID3Artwork::rewrite(std::span<const std::uint8_t>(v4), png, "image/png"));
    EXPECT_EQ(parsed.version, 4);
    ASSERT_EQ(parsed.frames.size(), 2u);
    EXPECT_EQ(parsed.frames[0].payload.size(), 200u) << "a 200-byte frame's size is syncsafe in version 4";
    EXPECT_EQ(ID3Artwork::rewrite(std::nullopt, std::nullopt, ""),
              (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}));
}

TEST(ID3Artwork, RefusesUnsupportedAndDamagedTags) {
    const Bytes ok = frame(3, "TIT2", bytes("\x03t"));
    struct Case {
        const char* name;
        Bytes tag;
        bool header; // the Artwork 1 refusal, else a damaged file
    } cases[] = {
        {"unsynchronisation", tag(3, ok, 0, 0x80), true},
        {"version 2", tag(2, ok), true},
        {"nine bytes", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0}, true},
        {"not ID3", bytes("ID4\x03\x00\x00\x00\x00\x00\x00"), true},
        {"cut short",
         [&] {
             Bytes t = tag(3, ok);
             t.pop_back();
             return t;
         }(),
         false},
        {"lower-case frame id", tag(3, frame(3, "tit2", bytes("x"))), false},
        {"frame past the tag",
         [&] {
             Bytes f = frame(3, "TIT2", bytes("abc"));
             f[7] = 9;
             return tag(3, f);
         }(),
         false},
        {"syncsafe byte too large", tag(4, Bytes{'T', 'I', 'T', '2', 0, 0, 0, 0x81, 0, 0, 1}), false},
    };
    for (const Case& c : cases) {
        try {
            ID3Artwork::frames(c.tag);
            ADD_FAILURE() << c.name;
        } catch (const MetadataError& e) {
            EXPECT_TRUE(c.header) << c.name;
            EXPECT_STREQ(e.domain(), "Artwork");
            EXPECT_EQ(e.code(), 1);
            EXPECT_EQ(std::string(e.what()),
                      "Artwork changes require plain ID3 v2.3 or v2.4. This file has an "
                      "unsupported ID3 header; its original is untouched.");
        } catch (const FileError& e) {
            EXPECT_FALSE(c.header) << c.name;
            EXPECT_EQ(e.code(), FileError::readCorruptFile) << c.name;
        }
    }
    // A zero byte where an identifier would start ends the frames.
    const Bytes padded = tag(3, concat({ok, Bytes{0, 'J', 'U', 'N', 'K'}}));
    EXPECT_EQ(ID3Artwork::frames(padded).frames.size(), 1u);
}

TEST(ID3Artwork, ImageOfEachEncoding) {
    struct Case {
        const char* name;
        Bytes payload;
        std::optional<Bytes> picture;
    } cases[] = {
        {"latin-1", apic(png), png},
        {"UTF-8 with description", apic(png, 3, bytes(std::string("d\0", 2))), png},
        {"UTF-16 pair at an even distance", apic(png, 1, Bytes{0xFF, 0xFE, 'a', 0, 0, 0}), png},
        {"UTF-16 odd zero pair is not the end", apic(Bytes{9, 9}, 1, Bytes{'a', 0, 0, 'b', 0, 0}),
         Bytes{9, 9}},
        {"no picture bytes", apic({}), std::nullopt},
        {"unknown encoding", apic(png, 7), std::nullopt},
        {"four bytes", Bytes{0, 'a', 0, 3}, std::nullopt},
        {"no MIME end", Bytes{0, 'a', 'b', 'c', 'd', 'e'}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ID3Artwork::image(c.payload), c.picture) << c.name;
}

TEST(ID3Artwork, DocumentArtworkAndItsReplacement) {
    // The first plain APIC decides: one without picture bytes hides a later one; flagged ones are skipped.
    const Bytes frames = concat({frame(3, "APIC", apic(bytes("skip")), {0, 0x40}), frame(3, "APIC", apic({})),
                                 frame(3, "APIC", apic(png))});
    EXPECT_EQ(WaveDocument::read(wav({}, chunk("id3 ", tag(3, frames)))).artwork(), std::nullopt);
    EXPECT_EQ(WaveDocument::read(wav({}, chunk("ID3 ", tag(3, frame(3, "APIC", apic(png)))))).artwork(), png);
    EXPECT_EQ(WaveDocument::read(wav({}, chunk("id3 ", tag(2, frame(3, "APIC", apic(png)))))).artwork(),
              std::nullopt);

    // Upper-case chunk: replaced by a lower-case one after the last chunk.
    const WaveDocument upper =
        WaveDocument::read(wav(chunk("ID3 ", tag(3, frame(3, "TIT2", bytes("\x03t"))))));
    const WaveDocument replaced = WaveDocument::read(upper.withArtwork(png, "image/png").encoded());
    ASSERT_EQ(replaced.chunks.size(), 3u);
    EXPECT_EQ(replaced.chunks.back().idText(), "id3 ");
    EXPECT_EQ(replaced.artwork(), png);
    EXPECT_EQ(ID3Artwork::frames(replaced.chunks.back().payload.span()).frames[0].idText(), "TIT2");

    // No tag, no image: the 10-byte empty tag is added.
    const WaveDocument none = WaveDocument::read(wav()).withArtwork(std::nullopt, "");
    EXPECT_EQ(none.chunks.back().payload.copy(), (Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0}));

    // Two tag chunks in any case, and unsupported headers, change nothing.
    const WaveDocument twice = WaveDocument::read(wav(chunk("id3 ", tag(3, {})), chunk("ID3 ", tag(3, {}))));
    try {
        twice.withArtwork(png, "image/png");
        ADD_FAILURE();
    } catch (const MetadataError& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(std::string(e.what()), "Multiple ID3 chunks found. Artwork was not changed.");
    }
    const WaveDocument unsupported = WaveDocument::read(wav(chunk("id3 ", tag(3, {}, 0, 0x40))));
    EXPECT_THROW(unsupported.withArtwork(png, "image/png"), MetadataError);
    EXPECT_THROW(
        WaveDocument::read(wav(chunk("id3 ", bytes("ID3\x03\x00\x00\x00")))).withArtwork(std::nullopt, ""),
        MetadataError);
}

} // namespace
} // namespace tq
