// The export naming rule and the collision-free placement of exported files.
#include "main/export/ExportNaming.hpp"
#include "export/ExportTestSupport.hpp"

#include <QString>

#include <climits>
#include <ctime>
#include <locale>

namespace {

using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::SpatialFormat;

// 7 March 2025, 14:05:30 UTC.
const tq::ExportDate kDate = std::chrono::system_clock::from_time_t(1741356330);

// Runs with a fixed time zone (POSIX rules, so no zone database is needed), restored afterwards.
class ExportNaming : public tqtest::ExportTest {
  protected:
    void SetUp() override {
        tqtest::ExportTest::SetUp();
        if (const char* zone = std::getenv("TZ")) saved = zone;
        useZone("UTC0");
    }
    void TearDown() override {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void useZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    std::optional<std::string> saved;
};

TEST_F(ExportNaming, NamesFollowTheRule) {
    struct Case {
        const char* name;
        AudioExportFormat format;
        int bits, sampleRate, bitrate;
        bool vbr;
        std::optional<double> quality;
        double sourceRate;
        int index;
        const char* want;
    };
    const Case cases[] = {
        {"Interview.wav",
         AudioExportFormat::mp3,
         24,
         0,
         192,
         false,
         {},
         44100,
         1,
         "Interview_192kbps_44.1kHz_2025-03-07_14-05.mp3"},
        {"Interview.wav",
         AudioExportFormat::mp3,
         24,
         0,
         192,
         false,
         {},
         44100,
         2,
         "Interview_2_192kbps_44.1kHz_2025-03-07_14-05.mp3"},
        {"take 3.wav",
         AudioExportFormat::wav,
         32,
         0,
         256,
         false,
         {},
         48000,
         1,
         "take 3_32bitfloat_48kHz_2025-03-07_14-05.wav"},
        {"take 3.wav",
         AudioExportFormat::caf,
         32,
         96000,
         256,
         false,
         {},
         48000,
         12,
         "take 3_12_32bitfloat_96kHz_2025-03-07_14-05.caf"},
        {"a.aiff",
         AudioExportFormat::aiff,
         32,
         0,
         256,
         false,
         {},
         22050,
         1,
         "a_24bit_22.05kHz_2025-03-07_14-05.aiff"},
        {"a",
         AudioExportFormat::flac,
         32,
         0,
         256,
         false,
         {},
         44100.9,
         1,
         "a_24bit_44.1kHz_2025-03-07_14-05.flac"},
        {"Mix (edited)",
         AudioExportFormat::alac,
         16,
         0,
         256,
         false,
         {},
         88200,
         1,
         "Mix (edited)_16bit_88.2kHz_2025-03-07_14-05.m4a"},
        {"/music/album/song.final.mp3",
         AudioExportFormat::aac,
         24,
         0,
         256,
         false,
         {},
         32000,
         1,
         "song.final_256kbps_32kHz_2025-03-07_14-05.m4a"},
        {"x.wav",
         AudioExportFormat::aac,
         24,
         0,
         128,
         true,
         {},
         48000,
         1,
         "x_128kbps_VBR_48kHz_2025-03-07_14-05.m4a"},
        {"x.wav",
         AudioExportFormat::mp3,
         24,
         0,
         320,
         true,
         {},
         48000,
         1,
         "x_VBRq2_48kHz_2025-03-07_14-05.mp3"},
        {"x.wav",
         AudioExportFormat::opus,
         24,
         0,
         96,
         true,
         {},
         44100,
         1,
         "x_96kbps_VBR_48kHz_2025-03-07_14-05.opus"},
        {"x.wav",
         AudioExportFormat::ogg,
         24,
         0,
         128,
         false,
         {},
         44100,
         1,
         "x_q6_44.1kHz_2025-03-07_14-05.ogg"},
        {"x.wav", AudioExportFormat::ogg, 24, 0, 128, false, 7.5, 44100, 1,
         "x_q7.5_44.1kHz_2025-03-07_14-05.ogg"},
        {"x.wav", AudioExportFormat::ogg, 24, 0, 128, false, 12, 44100, 1,
         "x_q10_44.1kHz_2025-03-07_14-05.ogg"},
        {"x.wav", AudioExportFormat::ogg, 24, 0, 128, false, -3, 44100, 1,
         "x_q0_44.1kHz_2025-03-07_14-05.ogg"},
        {"x.wav", AudioExportFormat::ogg, 24, 0, 128, false, -0.0, 44100, 1,
         "x_q0_44.1kHz_2025-03-07_14-05.ogg"},
        {"x.wav", AudioExportFormat::ogg, 24, 0, 128, false, 1.0 / 3, 44100, 1,
         "x_q0.333333_44.1kHz_2025-03-07_14-05.ogg"},
        {".hidden",
         AudioExportFormat::wav,
         16,
         11025,
         256,
         false,
         {},
         44100,
         1,
         ".hidden_16bit_11.025kHz_2025-03-07_14-05.wav"},
    };
    for (const Case& c : cases) {
        AudioExportOptions options;
        options.format = c.format;
        options.bits = c.bits;
        options.sampleRate = c.sampleRate;
        options.bitrate = c.bitrate;
        options.vbr = c.vbr;
        options.vorbisQuality = c.quality;
        EXPECT_EQ(tq::exportFilename(c.name, options, c.sourceRate, kDate, c.index), c.want);
    }
}

// The stamp is local time; numbers ignore the program's locale.
// What a single export writes for the name typed into its save panel: always the format's
// extension, kept in the case typed when it is there already.
TEST_F(ExportNaming, SavePanelNamesEndInTheFormatsExtension) {
    struct Case {
        const char* typed;
        AudioExportFormat format;
        const char* written;
    } cases[] = {
        {"/music/song", AudioExportFormat::flac, "/music/song.flac"},
        {"/music/song.", AudioExportFormat::flac, "/music/song.flac"},
        {"/music/song.wav", AudioExportFormat::opus, "/music/song.opus"},
        {"/music/song.mp3", AudioExportFormat::alac, "/music/song.m4a"},
        {"/music/song.OGG", AudioExportFormat::wav, "/music/song.wav"},
        {"/music/song.flac", AudioExportFormat::flac, "/music/song.flac"},
        {"/music/SONG.FLAC", AudioExportFormat::flac, "/music/SONG.FLAC"},
        {"/music/song.Mp3", AudioExportFormat::mp3, "/music/song.Mp3"},
        {"/music/song.m4a", AudioExportFormat::aac, "/music/song.m4a"},
        // Another spelling of the format's own type stays.
        {"/music/song.wave", AudioExportFormat::wav, "/music/song.wave"},
        {"/music/song.aif", AudioExportFormat::aiff, "/music/song.aif"},
        // A dot that is no audio extension belongs to the name.
        {"/music/Take.v2", AudioExportFormat::mp3, "/music/Take.v2.mp3"},
        {"/music/mix 1.5 final", AudioExportFormat::ogg, "/music/mix 1.5 final.ogg"},
        {"/music/.hidden", AudioExportFormat::caf, "/music/.hidden.caf"},
        // Only the last extension is replaced; a dotted folder is not a name.
        {"/music/song.flac.wav", AudioExportFormat::flac, "/music/song.flac.flac"},
        {"/my.music/song", AudioExportFormat::aiff, "/my.music/song.aiff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tq::exportSavePath(QString::fromUtf8(c.typed), c.format).toStdString(), c.written)
            << c.typed;
}

TEST_F(ExportNaming, DateInTheCurrentZoneAndNumbersWithoutLocale) {
    AudioExportOptions options;
    options.format = AudioExportFormat::ogg;
    options.vorbisQuality = 7.5;
    useZone("IST-5:30");
    EXPECT_EQ(tq::exportFilename("a", options, 44100, kDate, 1), "a_q7.5_44.1kHz_2025-03-07_19-35.ogg");
    useZone("HST10");
    EXPECT_EQ(tq::exportFilename("a", options, 44100, kDate + std::chrono::milliseconds(999), 1),
              "a_q7.5_44.1kHz_2025-03-07_04-05.ogg");

    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    useZone("UTC0");
    const std::string name = tq::exportFilename("a", options, 22050, kDate, 1000);
    std::locale::global(previous);
    EXPECT_EQ(name, "a_1000_q7.5_22.05kHz_2025-03-07_14-05.ogg");
}

TEST_F(ExportNaming, BatchOutputNeverReplacesAFile) {
    const tq::AudioClip clip = tqtest::sineClip(1, 44100, 0.2);
    AudioExportOptions options;
    options.format = AudioExportFormat::flac;
    const auto first =
        tq::exportBatchOutput(clip, SpatialFormat::discrete, options, scratch.dir, "Song.wav", kDate);
    EXPECT_EQ(first, scratch.dir / "Song_24bit_44.1kHz_2025-03-07_14-05.flac");
    const auto firstBytes = tqtest::readBytes(first);
    // A file already at the second index is skipped, not replaced.
    const auto taken = scratch.dir / "Song_2_24bit_44.1kHz_2025-03-07_14-05.flac";
    tqtest::writeBytes(taken, {'m', 'i', 'n', 'e'});
    const auto third =
        tq::exportBatchOutput(clip, SpatialFormat::discrete, options, scratch.dir, "Song.wav", kDate);
    EXPECT_EQ(third, scratch.dir / "Song_3_24bit_44.1kHz_2025-03-07_14-05.flac");
    EXPECT_EQ(tqtest::readBytes(first), firstBytes);
    EXPECT_EQ(tqtest::readBytes(taken), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(tq::AudioClip::read(third).frames(), clip.frames());
    for (auto& entry : std::filesystem::directory_iterator(scratch.dir))
        EXPECT_NE(entry.path().filename().string().rfind(".Tonquill-", 0), 0u) << entry.path();
}

TEST_F(ExportNaming, BatchOutputFailuresLeaveNoHiddenFile) {
    const tq::AudioClip clip = tqtest::sineClip(1, 44100, 0.1);
    AudioExportOptions options;
    options.format = AudioExportFormat::wav;
    const auto folder = scratch.dir / "full";
    std::filesystem::create_directories(folder);
    for (int index = 1; index <= 10000; ++index)
        tqtest::writeBytes(folder / tq::exportFilename("Full", options, 44100, kDate, index), {});
    EXPECT_EQ(tqtest::thrownMessage([&] {
                  tq::exportBatchOutput(clip, SpatialFormat::discrete, options, folder, "Full", kDate);
              }),
              "Could not allocate a unique output filename.");
    size_t entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        ++entries;
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
    EXPECT_EQ(entries, 10000u);

    // An encoding refusal: nothing appears at all.
    const auto empty = scratch.dir / "refused";
    std::filesystem::create_directories(empty);
    options.format = AudioExportFormat::mp3;
    EXPECT_EQ(tqtest::thrownMessage([&] {
                  tq::exportBatchOutput(tqtest::sineClip(1, 22050, 0.1), SpatialFormat::discrete, options,
                                        empty, "x", kDate);
              }),
              "Choose 32, 44.1 or 48 kHz for MP3/AAC export.");
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    EXPECT_TRUE(leftovers().empty());
}

} // namespace

namespace {

bool validUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8() ==
           QByteArray(text.data(), qsizetype(text.size()));
}

TEST_F(ExportNaming, LongNamesAreShortenedToFitTheFileSystemAndQuotesStay) {
    AudioExportOptions options;
    options.format = AudioExportFormat::mp3;
    options.bitrate = 192;
    const std::string tail = "_192kbps_44.1kHz_2025-03-07_14-05.mp3";
    const struct {
        std::string name;
        std::string base; // empty: cut to fit
    } cases[] = {
        {"say \"hi\".wav", "say \"hi\""},
        {std::string(244, 'a') + ".wav", ""},
        {std::string(255, 'b'), ""},
        // Three-byte characters: the cut never falls inside one.
        {[] {
             std::string s;
             for (int i = 0; i < 85; ++i)
                 s += "\xE2\x82\xAC"; // €
             return s + ".wav";
         }(),
         ""},
    };
    for (const auto& c : cases) {
        for (int index : {1, 2, 10000}) {
            const std::string name = tq::exportFilename(c.name, options, 44100, kDate, index);
            SCOPED_TRACE(c.name.substr(0, 20) + " index " + std::to_string(index));
            EXPECT_LE(name.size(), size_t(NAME_MAX));
            EXPECT_TRUE(validUtf8(name));
            const std::string indexed = (index == 1 ? "" : "_" + std::to_string(index)) + tail;
            ASSERT_GE(name.size(), indexed.size());
            EXPECT_EQ(name.substr(name.size() - indexed.size()), indexed);
            if (!c.base.empty()) EXPECT_EQ(name, c.base + indexed);
            else EXPECT_GT(name.size(), size_t(NAME_MAX) - 3); // cut no more than one character's worth
        }
    }
}

TEST_F(ExportNaming, BatchOutputTakesLongAndQuotedNames) {
    AudioExportOptions options;
    options.format = AudioExportFormat::wav;
    options.bits = 16;
    const tq::AudioClip clip = tqtest::sineClip(1, 44100, 0.2);
    for (const std::string source : {std::string("say \"hi\".wav"), std::string(255, 'x')}) {
        const auto written =
            tq::exportBatchOutput(clip, SpatialFormat::discrete, options, scratch.dir, source, kDate);
        EXPECT_TRUE(std::filesystem::is_regular_file(written)) << written;
        EXPECT_EQ(written.filename().string(), tq::exportFilename(source, options, 44100, kDate, 1));
    }
    EXPECT_TRUE(std::filesystem::exists(scratch.dir / "say \"hi\"_16bit_44.1kHz_2025-03-07_14-05.wav"));
    EXPECT_TRUE(leftovers().empty());
}

} // namespace
