// The chunk document and the INFO and broadcast fields: what is refused, what passes through byte
// for byte, and how values are read and written.
#include "main/audio/clip/FileError.hpp"
#include "main/metadata/MetadataError.hpp"
#include "tests/metadata/MetadataTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tq {
namespace {

using namespace metadatatest;

int corruptCode(const Bytes& file) {
    try {
        WaveDocument::read(file);
        return 0;
    } catch (const FileError& e) {
        return e.code();
    }
}

TEST(WaveDocument, RefusesWhatIsNotAWholePlainWaveFile) {
    Bytes odd = bytes("abc");
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"12 bytes without chunks", riff({})},
        {"11 bytes",
         [] {
             Bytes f = riff({});
             f.pop_back();
             return f;
         }()},
        {"size one more", riff(concat({formatChunk(), chunk("data", Bytes(4))}), 1)},
        {"size one less", riff(concat({formatChunk(), chunk("data", Bytes(4))}), -1)},
        {"odd last chunk without pad", riff(concat({formatChunk(), chunk("data", odd, -1)}))},
        {"chunk running past the end",
         [] {
             Bytes f = wav();
             f[f.size() - 400 - 4] = 0xFF; // the data chunk's length, low byte
             return f;
         }()},
        {"upper-case FMT", riff(concat({chunk("FMT ", Bytes(16)), chunk("data", Bytes(4))}))},
        {"no data", riff(formatChunk())},
        {"RF64",
         [] {
             Bytes f = wav();
             std::memcpy(f.data(), "RF64", 4);
             return f;
         }()},
        {"not WAVE",
         [] {
             Bytes f = wav();
             std::memcpy(f.data() + 8, "AVI ", 4);
             return f;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(corruptCode(c.file), FileError::readCorruptFile) << c.name;
}

TEST(WaveDocument, KeepsEveryOtherChunkByteForByteAndZeroesPadBytes) {
    Bytes junk(13, 0xAB);
    const Bytes between =
        concat({chunk("JUNK", junk, 0x77), chunk("tqaf", bytes("ACN/SN3D")), chunk("xyz1", bytes("q"), 0)});
    const Bytes file = wav(between, chunk("odd!", bytes("12345"), 0x55));
    const WaveDocument document = WaveDocument::read(file);
    ASSERT_EQ(document.chunks.size(), 6u);
    EXPECT_EQ(document.chunks[1].idText(), "JUNK");
    EXPECT_EQ(document.chunks[1].payload.copy(), junk);
    Bytes expected = file;
    // The two non-zero pad bytes (after JUNK and after the last chunk) come back as zero.
    const std::size_t junkPad = 12 + 24 + 8 + 13;
    ASSERT_EQ(expected[junkPad], 0x77);
    expected[junkPad] = 0;
    expected.back() = 0;
    EXPECT_EQ(document.encoded(), expected);
    EXPECT_EQ(document.edited({}), expected);
}

TEST(WaveDocument, TextAndWord) {
    EXPECT_EQ(WaveDocument::text(Bytes{0x41, 0x42, 0x43, 0x00, 0x78, 0x79, 0x7A}), "ABC");
    EXPECT_EQ(WaveDocument::text(Bytes{0xE9}), "\u00E9");
    EXPECT_EQ(WaveDocument::text(Bytes{0xC3, 0xA9}), "\u00E9");
    EXPECT_EQ(WaveDocument::text(Bytes{}), "");
    EXPECT_EQ(WaveDocument::text(bytes(" padded ")), " padded ");
    const auto w = WaveDocument::word(4'294'967'300ull);
    EXPECT_EQ(Bytes(w.begin(), w.end()), (Bytes{4, 0, 0, 0}));
}

std::vector<std::string> chunkIds(const Bytes& file) {
    std::vector<std::string> ids;
    for (const WaveChunk& c : WaveDocument::read(file).chunks)
        ids.push_back(c.idText());
    return ids;
}

Bytes bext(std::size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), "old description", 15);
    b[346] = 2; // version 2
    return b;
}

TEST(MetadataFields, InfoEditsRebuildOneListAtTheEnd) {
    const Bytes file = wav(concat({infoList({{"INAM", "First"}, {"IART", "Someone"}, {"ITRK", "7"}}),
                                   chunk("LIST", bytes("adtlxxxx"))}));
    const WaveDocument document = WaveDocument::read(file);
    const Bytes out = document.edited({{"INAM", "Second"}, {"IART", ""}});
    const WaveDocument edited = WaveDocument::read(out);
    EXPECT_EQ(chunkIds(out), (std::vector<std::string>{"fmt ", "LIST", "data", "LIST"}));
    EXPECT_EQ(edited.chunks[1].payload.copy(), bytes("adtlxxxx")) << "a LIST of another type stays";
    const auto subs = edited.info();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0].idText(), "ITRK") << "unedited fields keep their place";
    EXPECT_EQ(subs[1].idText(), "INAM");
    EXPECT_EQ(subs[1].payload.copy(), bytes(std::string("Second") + '\0'));
    // "INFO", ITRK (8 + 2), INAM (8 + 7 + pad).
    EXPECT_EQ(edited.chunks[3].payload.size(), 4u + 10u + 16u);
    EXPECT_EQ(edited.values(), (MetadataValues{{"INAM", "Second"}, {"ITRK", "7"}}));

    // Clearing the only field removes the LIST; only bext keys leave LIST/INFO in place.
    const WaveDocument comment = WaveDocument::read(wav(infoList({{"ICMT", "x"}})));
    EXPECT_EQ(chunkIds(comment.edited({{"ICMT", ""}})), (std::vector<std::string>{"fmt ", "data"}));
    EXPECT_EQ(chunkIds(comment.edited({{"originator", "me"}})),
              (std::vector<std::string>{"fmt ", "LIST", "data", "bext"}));

    // Two LIST/INFO chunks merge when an INFO key is edited; duplicates of unedited fields stay.
    const WaveDocument twice =
        WaveDocument::read(wav(infoList({{"IGNR", "a"}}), infoList({{"IGNR", "b"}, {"INAM", "t"}})));
    EXPECT_EQ(twice.values().at("IGNR"), "b") << "the last one wins";
    const WaveDocument merged = WaveDocument::read(twice.edited({{"ICOP", "c"}}));
    EXPECT_EQ(chunkIds(merged.encoded()), (std::vector<std::string>{"fmt ", "data", "LIST"}));
    ASSERT_EQ(merged.info().size(), 4u);
    EXPECT_EQ(merged.info()[0].idText(), "IGNR");
    EXPECT_EQ(merged.info()[1].idText(), "IGNR");

    // UTF-8 values pass unchanged.
    const WaveDocument utf = WaveDocument::read(document.edited({{"INAM", "Grüße 音"}}));
    EXPECT_EQ(utf.values().at("INAM"), "Grüße 音");
}

TEST(MetadataFields, BroadcastFieldsAreWrittenAtTheirOffsets) {
    const WaveDocument plain = WaveDocument::read(wav(infoList({{"INAM", "t"}})));
    const WaveDocument made = WaveDocument::read(plain.edited({{"description", "Take 1"}}));
    EXPECT_EQ(chunkIds(made.encoded()), (std::vector<std::string>{"fmt ", "LIST", "data", "bext"}));
    const WaveChunk& b = made.chunks.back();
    ASSERT_EQ(b.payload.size(), 602u);
    EXPECT_EQ(b.payload[346], 0) << "version 0 in a new chunk";
    const MetadataValues values = made.values();
    EXPECT_EQ(values.at("description"), "Take 1");
    EXPECT_EQ(values.at("timeReference"), "0");
    EXPECT_EQ(values.at("codingHistory"), "");
    EXPECT_EQ(values.at("INAM"), "t");

    // Time reference: both words, and back as the same digits.
    const WaveDocument timed = WaveDocument::read(made.edited({{"timeReference", "4294967300"}}));
    const Bytes t = timed.chunks.back().payload.copy();
    EXPECT_EQ(Bytes(t.begin() + 338, t.begin() + 346), (Bytes{4, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(timed.values().at("timeReference"), "4294967300");
    EXPECT_EQ(WaveDocument::read(timed.edited({{"timeReference", ""}})).values().at("timeReference"), "0");
    EXPECT_EQ(WaveDocument::read(timed.edited({{"timeReference", "+12"}})).values().at("timeReference"),
              "12");
    EXPECT_EQ(WaveDocument::read(timed.edited({{"timeReference", "-0"}})).values().at("timeReference"), "0");
    for (const char* bad : {"12a", "18446744073709551616", "-1", "+", " 1"}) {
        try {
            timed.edited({{"timeReference", bad}});
            ADD_FAILURE() << bad;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), FileError::validationMissingMandatoryProperty) << bad;
        }
    }
    EXPECT_EQ(WaveDocument::read(timed.edited({{"timeReference", "18446744073709551615"}}))
                  .values()
                  .at("timeReference"),
              "18446744073709551615");

    // The version and reserved bytes of a read chunk survive; coding history resizes the chunk.
    const WaveDocument old = WaveDocument::read(wav(chunk("bext", bext(700))));
    const WaveDocument history = WaveDocument::read(old.edited({{"codingHistory", "A=PCM,F=48000"}}));
    EXPECT_EQ(history.chunks.back().payload.size(), 615u);
    EXPECT_EQ(history.chunks.back().payload[346], 2);
    EXPECT_EQ(history.values().at("description"), "old description");
    EXPECT_EQ(WaveDocument::read(old.edited({{"codingHistory", ""}})).chunks.back().payload.size(), 602u);
    EXPECT_EQ(chunkIds(old.edited({{"INAM", "x"}})),
              (std::vector<std::string>{"fmt ", "bext", "data", "LIST"}))
        << "only INFO keys leave bext in place";
}

TEST(MetadataFields, BroadcastRefusals) {
    const WaveDocument document = WaveDocument::read(wav());
    struct Case {
        MetadataValues values;
        std::string domain;
        int code;
        std::string message;
    } cases[] = {
        {{{"description", std::string(257, 'a')}},
         "Metadata",
         1,
         "BWF description must be ASCII and at most 256 bytes."},
        {{{"description", "café"}}, "Metadata", 1, "BWF description must be ASCII and at most 256 bytes."},
        {{{"date", "2026-12-16X"}},
         "Metadata",
         1,
         "BWF date (YYYY-MM-DD) must be ASCII and at most 10 bytes."},
        {{{"time", "12:00:000"}}, "Metadata", 1, "BWF time (HH:MM:SS) must be ASCII and at most 8 bytes."},
        {{{"originator", std::string(33, 'o')}},
         "Metadata",
         1,
         "Originator must be ASCII and at most 32 bytes."},
        {{{"reference", std::string(33, 'r')}},
         "Metadata",
         1,
         "Originator reference must be ASCII and at most 32 bytes."},
        {{{"codingHistory", "ü"}}, "file", FileError::writeInapplicableStringEncoding, ""},
    };
    for (const Case& c : cases) {
        try {
            document.edited(c.values);
            ADD_FAILURE() << c.values.begin()->first;
        } catch (const MetadataError& e) {
            EXPECT_EQ(std::string(e.domain()), c.domain);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.what(), c.message);
        } catch (const FileError& e) {
            EXPECT_EQ(c.domain, "file");
            EXPECT_EQ(e.code(), c.code);
        }
    }
    EXPECT_NO_THROW(document.edited({{"date", "2026-12-16"}, {"time", "12:00:00"}}));

    // A short bext is ignored when read and refused when written; a damaged INFO list fails both.
    const WaveDocument shortBext = WaveDocument::read(wav(chunk("bext", bext(600))));
    EXPECT_EQ(shortBext.values().count("description"), 0u);
    EXPECT_THROW(shortBext.edited({{"date", "x"}}), FileError);
    const Bytes badList = bytes("INFOABCDE"); // a sub-chunk header cut short
    const WaveDocument damaged = WaveDocument::read(wav(chunk("LIST", badList)));
    EXPECT_THROW(damaged.values(), FileError);
    EXPECT_THROW(damaged.edited({}), FileError);

    // An INFO field named like a bext key is shadowed by a bext chunk.
    const WaveDocument shadow =
        WaveDocument::read(wav(concat({infoList({{"date", "info"}}), chunk("bext", bext(602))})));
    EXPECT_EQ(shadow.values().at("date"), "");
}

} // namespace
} // namespace tq
