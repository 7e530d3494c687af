// The export model: single-file export through the save panel, all-formats export into a folder,
// the batch list and folder panels, and the saved options.
#include "ExportModelFixture.hpp"

#include "main/workspace/ApplicationSettings.hpp"
#include "tests/support/DescriptorsTaken.hpp"
#include "tests/support/TestPaths.hpp"

#include <regex>
#include <set>

using namespace exporttest;
using tq::AudioExportFormat;
using tq::AudioExportOptions;

namespace {

class ExportModel : public ExportModelFixture {
  protected:
    // Exports the current document to `destination` as 32-bit float WAV and reads it back.
    tq::AudioClip exportFloatWav(const std::string& destination) {
        AudioExportOptions options;
        options.bits = 32;
        model().setOptions(options);
        dialogs.saveAnswers.push_back(path(destination));
        model().exportSingle(*studio);
        settle();
        EXPECT_EQ(model().message(), QString::fromStdString("Exported " + destination));
        return tq::AudioClip::read(scratch / destination);
    }
};

TEST_F(ExportModel, SingleExportProposesAnUnindexedNameAndReplacesTheChosenFile) {
    open({document("Interview.wav", tones(1.0))});
    AudioExportOptions options;
    options.format = AudioExportFormat::flac;
    options.bits = 16;
    model().setOptions(options);
    tqtest::writeBytes(scratch / "out.flac", {'o', 'l', 'd'});
    dialogs.saveAnswers.push_back(path("out.flac"));

    model().exportSingle(*studio);
    EXPECT_TRUE(model().working());
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(model().message(), QStringLiteral("Encoding FLAC…"));
    settle();

    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_TRUE(std::regex_match(dialogs.panels[0].suggestedName.toStdString(),
                                 std::regex(R"(Interview_16bit_48kHz_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}\.flac)")))
        << dialogs.panels[0].suggestedName.toStdString();
    const auto probe = tqtest::probeAudio(scratch / "out.flac");
    EXPECT_EQ(probe.at("codec_name"), "flac");
    EXPECT_EQ(probe.at("channels"), "2");
    EXPECT_EQ(probe.at("sample_rate"), "48000");
    EXPECT_EQ(model().message(), QStringLiteral("Exported out.flac"));
    EXPECT_EQ(studio->status(), QStringLiteral("Exported out.flac"));
    // Nothing but the export in the folder: no temporary sibling left.
    EXPECT_EQ(filesIn(scratch.dir).size(), 1u);

    // The options used are the saved ones: the next opening of the tool restores them.
    tq::AudioExportModel reopened;
    reopened.prepare(false);
    EXPECT_EQ(reopened.options(), options);
}

TEST_F(ExportModel, SingleExportFailureShowsInTheToolAndTheStatusLineAndCancellingDoesNothing) {
    open({document("Loud.wav", tones(0.5, 48000, 2, 0.9f))});
    model().exportSingle(*studio); // no answer: the panel is cancelled
    EXPECT_FALSE(model().working());
    EXPECT_TRUE(model().message().isEmpty());

    dialogs.saveAnswers.push_back(path("loud.wav"));
    model().exportSingle(*studio);
    settle();
    EXPECT_TRUE(model().message().startsWith(QStringLiteral("Audio exceeds 0 dBFS.")))
        << model().message().toStdString();
    EXPECT_EQ(studio->status(), model().message());
    EXPECT_FALSE(std::filesystem::exists(scratch / "loud.wav"));
}

// The file written ends in the format's extension whatever the panel returned; when the corrected
// name is taken, the panel asks again with it (its own question was about the name typed).
TEST_F(ExportModel, SingleExportWritesTheFormatsExtension) {
    open({document("Song.wav", tones(0.5))});
    AudioExportOptions options;
    options.format = AudioExportFormat::opus;
    model().setOptions(options);
    dialogs.saveAnswers.push_back(path("song.wav"));
    model().exportSingle(*studio);
    settle();
    EXPECT_EQ(model().message(), QStringLiteral("Exported song.opus"));
    EXPECT_EQ(studio->status(), QStringLiteral("Exported song.opus"));
    EXPECT_EQ(tqtest::probeAudio(scratch / "song.opus").at("codec_name"), "opus");
    EXPECT_FALSE(std::filesystem::exists(scratch / "song.wav"));

    options.format = AudioExportFormat::flac;
    model().setOptions(options);
    dialogs.saveAnswers.push_back(path("song"));
    dialogs.saveAnswers.push_back(path("other.flac"));
    tqtest::writeBytes(scratch / "song.flac", {'o', 'l', 'd'});
    model().exportSingle(*studio);
    settle();
    ASSERT_EQ(dialogs.panels.size(), 3u);
    EXPECT_EQ(dialogs.panels[2].suggestedName, QStringLiteral("song.flac"));
    EXPECT_EQ(model().message(), QStringLiteral("Exported other.flac"));
    EXPECT_EQ(tqtest::probeAudio(scratch / "other.flac").at("codec_name"), "flac");
    EXPECT_EQ(std::filesystem::file_size(scratch / "song.flac"), 3u);
    EXPECT_FALSE(std::filesystem::exists(scratch / "song"));
}

// "Channel only" writes the document's edited audio, whatever A/B compare or the rack preview show.
TEST_F(ExportModel, ChannelOnlyWritesTheEditedChannelWhateverIsShown) {
    struct Case {
        const char* name;
        bool preview;
        bool compare;
    };
    for (const Case& c : {Case{"preview", true, false}, Case{"compare", false, true}}) {
        SCOPED_TRACE(c.name);
        tq::Session file = document("Take.wav", tones(0.5, 48000, 2, 0.1f));
        const tq::AudioClip edited = tones(0.5, 48000, 2, -0.2f);
        file.clip = edited;
        open({file});
        studio->setPreviewClip(tones(0.5, 48000, 2, 0.3f));
        studio->setPreviewEnabled(c.preview);
        studio->setCompare(c.compare);
        ASSERT_NE(studio->clip().channels, edited.channels);
        studio->setSelectedChannel(1);
        model().setChannelOnly(true);

        const tq::AudioClip written = exportFloatWav(std::string(c.name) + ".wav");
        expectSameSamples(written, tq::AudioClip({edited.channels[1]}, 48000));
        EXPECT_EQ(tq::readSpatialTag(scratch / (std::string(c.name) + ".wav")), std::nullopt);
    }
}

TEST_F(ExportModel, ChannelOnlyWithoutASelectedChannelKeepsTheWholeAmbisonicFile) {
    open({document("Field.wav", tones(0.5, 48000, 4), tq::SpatialFormat::sn3d)});
    model().setChannelOnly(true);
    const tq::AudioClip written = exportFloatWav("field.wav");
    EXPECT_EQ(written.channelCount(), 4u);
    EXPECT_EQ(tq::readSpatialTag(scratch / "field.wav"), tq::SpatialFormat::sn3d);
}

TEST_F(ExportModel, SelectionOnlyTrimsAndWithoutASelectionExportsTheWholeFile) {
    open({document("Clip.wav", tones(1.0))});
    model().setSelectionOnly(true);
    EXPECT_EQ(exportFloatWav("whole.wav").frames(), 48000);
    studio->setSelection(tq::TimeRange{0.25, 0.5});
    EXPECT_EQ(exportFloatWav("part.wav").frames(), 12000);
}

TEST_F(ExportModel, AllFormatsWritesNineDistinctFilesWithBothM4aFlavours) {
    open({document("Song.wav", tones(1.0, 44100))});
    const auto folder = scratch / "all";
    std::filesystem::create_directories(folder);
    dialogs.openAnswers.push_back({QString::fromStdString(folder.string())});

    model().exportAll(*studio);
    EXPECT_EQ(model().message(), QStringLiteral("Exporting all nine formats…"));
    settle();

    EXPECT_EQ(model().message(), QStringLiteral("Exported 9 / 9 formats."));
    EXPECT_EQ(studio->status(), model().message());
    const auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 9u);
    std::set<std::string> m4aCodecs;
    for (const auto& file : files) {
        EXPECT_EQ(file.filename().string().rfind("Song_", 0), 0u) << file;
        if (file.extension() == ".m4a") m4aCodecs.insert(tqtest::probeAudio(file).at("codec_name"));
    }
    EXPECT_EQ(m4aCodecs, (std::set<std::string>{"aac", "alac"}));
}

TEST_F(ExportModel, AllFormatsListsAFailingFormatAndWritesTheOthers) {
    // A helper folder without the MP3 encoder.
    const auto tools = scratch / "tools";
    std::filesystem::create_directories(tools);
    for (const char* helper : {"TonquillConvert", "TonquillOgg"})
        std::filesystem::create_symlink(std::filesystem::path(tq::testsupport::binDir()) / helper,
                                        tools / helper);
    ::setenv("TQ_TOOL_DIR", tools.c_str(), 1);
    open({document("Song.wav", tones(1.0, 44100))});
    const auto folder = scratch / "all";
    std::filesystem::create_directories(folder);
    dialogs.openAnswers.push_back({QString::fromStdString(folder.string())});

    model().exportAll(*studio);
    settle();

    EXPECT_TRUE(model().message().startsWith(QStringLiteral("Exported 8 / 9 formats. MP3: ")))
        << model().message().toStdString();
    EXPECT_FALSE(model().message().contains(QStringLiteral(" · ")));
    EXPECT_EQ(filesIn(folder).size(), 8u);
}

TEST_F(ExportModel, ExportsDoNothingWithoutAFileOrWhileWorking) {
    model().exportSingle(*studio);
    model().exportAll(*studio);
    EXPECT_TRUE(dialogs.panels.empty());

    open({document("Busy.wav", tones(0.5))});
    model().setWorking(true);
    model().exportSingle(*studio);
    model().exportAll(*studio);
    EXPECT_TRUE(dialogs.panels.empty());
}

TEST_F(ExportModel, PickFilesAddsEachPathOnceAndAddOpenAddsEveryTime) {
    dialogs.openAnswers.push_back({path("a.wav"), path("b.flac"), path("a.wav")});
    dialogs.openAnswers.push_back({path("b.flac"), path("c.ogg")});
    model().pickFiles();
    model().pickFiles();
    model().pickFiles(); // cancelled
    ASSERT_EQ(model().items().size(), 3u);
    EXPECT_EQ(model().items()[0].name, QStringLiteral("a.wav"));
    EXPECT_EQ(model().items()[2].url, path("c.ogg"));
    EXPECT_EQ(model().items()[1].result, QStringLiteral("Waiting"));
    EXPECT_TRUE(dialogs.panels[0].multiple);
    EXPECT_TRUE(dialogs.panels[0].nameFilters.join(' ').contains(QStringLiteral("*.opus")));

    open({document("One.wav", tones(0.1)), document("Two.wav", tones(0.1), tq::SpatialFormat::fuma)});
    model().addOpen(*studio);
    model().addOpen(*studio);
    ASSERT_EQ(model().items().size(), 7u);
    EXPECT_EQ(model().items()[3].name, QStringLiteral("One.wav (edited)"));
    EXPECT_EQ(model().items()[4].spatial, tq::SpatialFormat::fuma);
    EXPECT_EQ(model().items()[5].document, studio->sessions()[0].id);
    EXPECT_NE(model().items()[3].id, model().items()[5].id);
}

TEST_F(ExportModel, PickFolderTakesTheChosenFolderAndCancellingKeepsIt) {
    dialogs.openAnswers.push_back({path("out")});
    model().pickFolder();
    EXPECT_EQ(model().folder(), path("out"));
    EXPECT_TRUE(dialogs.panels[0].directories);
    model().pickFolder();
    EXPECT_EQ(model().folder(), path("out"));
}

TEST_F(ExportModel, PrepareResetsTheFlagsLoadsSavedOptionsAndKeepsListAndFolder) {
    AudioExportOptions saved;
    saved.format = AudioExportFormat::ogg;
    saved.vorbisQuality = 7.5;
    model().setOptions(saved);
    model().saveOptions();
    model().setOptions(AudioExportOptions{});
    model().setFolder(path("out"));
    model().setItems({tq::AudioBatchItem{}});
    model().setAllFormats(true);
    model().setChannelOnly(true);
    model().setCancelRequested(true);
    model().setCompleted(4);

    int optionSignals = 0;
    QObject::connect(&model(), &tq::AudioExportModel::optionsChanged, [&] { ++optionSignals; });
    model().prepare(true);
    EXPECT_TRUE(model().batch());
    EXPECT_FALSE(model().allFormats() || model().channelOnly() || model().cancelRequested());
    EXPECT_EQ(model().completed(), 0);
    EXPECT_EQ(model().options(), saved);
    EXPECT_EQ(optionSignals, 1);
    EXPECT_EQ(model().folder(), path("out"));
    EXPECT_EQ(model().items().size(), 1u);

    // A stored value that does not decode leaves the options as they were.
    tq::applicationSettings().setValue(tq::kAudioExportOptionsKey, QByteArray(R"({"format":"wav"})"));
    model().prepare(false);
    EXPECT_EQ(model().options(), saved);
}

} // namespace

// Exports with few or no file descriptors left: each one that cannot write its scratch files, its
// pipes or its helper fails with its reason and writes nothing; with enough of them it reports the
// file it wrote, by its name.
TEST_F(ExportModel, ExportsWithoutFreeDescriptorsFailAndNameWhatTheyWrote) {
    open({document("Take.wav", tones(0.5))});
    // A pool thread for the runs made beforehand: a thread cannot be started without descriptors.
    dialogs.saveAnswers.push_back(path("first.wav"));
    model().exportSingle(*studio);
    settle();
    ASSERT_EQ(model().message(), QStringLiteral("Exported first.wav"));
    for (const int spare : {0, 1, 2, 3, 4, 64}) {
        for (const AudioExportFormat format : {AudioExportFormat::wav, AudioExportFormat::mp3}) {
            AudioExportOptions options;
            options.format = format;
            options.bits = 16;
            model().setOptions(options);
            const std::string name = "out" + std::to_string(spare) +
                                     (format == AudioExportFormat::wav ? ".wav" : ".mp3");
            dialogs.saveAnswers.push_back(path(name));
            {
                const tq::testsupport::DescriptorsTaken taken(spare);
                model().exportSingle(*studio);
                settle();
            }
            const std::string message = model().message().toStdString();
            if (spare == 64) {
                EXPECT_EQ(message, "Exported " + name);
                EXPECT_EQ(tqtest::probeAudio(scratch / name).at("channels"), "2") << name;
            } else {
                EXPECT_FALSE(model().message().startsWith(QStringLiteral("Exported"))) << spare << " " << message;
                EXPECT_FALSE(message.empty()) << spare;
                EXPECT_FALSE(std::filesystem::exists(scratch / name)) << spare << " " << message;
            }
        }
    }
    // Nothing of the failed runs is left beside the exports.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}
