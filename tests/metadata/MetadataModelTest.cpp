// The batch model with scripted panels: queueing, inspecting, artwork, tagged copies on disk,
// templates and the model's own settings history.
#include "main/metadata/MetadataModel.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/metadata/MetadataTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace tq {
namespace {

using namespace metadatatest;
using testsupport::readFile;
using testsupport::runProcess;
using testsupport::ScratchFolder;
using testsupport::writeFile;

bool settleMetadataModel(MetadataModel& model) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model.busy()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class MetadataModelTest : public ::testing::Test {
  protected:
    MetadataModelTest() : scope(dialogs) {}

    std::string file(const std::string& name, const Bytes& content) {
        const std::string path = folder.file(name);
        save(path, content);
        return path;
    }
    void addFiles(const QStringList& paths) {
        dialogs.openAnswers.push_back(paths);
        model.add();
        ASSERT_TRUE(settleMetadataModel(model));
    }
    std::string picture(const std::string& format, const std::string& size = "6x4") {
        const std::string path = folder.file("picture." + format);
        EXPECT_EQ(runProcess({"convert", "-size", size, "gradient:red-blue", format + ":" + path}).exitCode,
                  0);
        return path;
    }

    ScratchFolder folder{"tq-metadata-model."};
    ScriptedDialogs dialogs;
    DialogsScope scope;
    MetadataModel model;
};

TEST_F(MetadataModelTest, QueueingReadsDetailsOnceAndReportsFailures) {
    const std::string a = file("a.wav", wav(infoList({{"INAM", "Song"}})));
    Bytes shortFormat = riff(concat({chunk("fmt ", Bytes(14)), chunk("data", Bytes(2))}));
    const std::string b = file("b.wav", shortFormat);
    const std::string c = file("c.wav", bytes("not a wav at all"));
    addFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    ASSERT_EQ(model.files().size(), 2u);
    EXPECT_EQ(model.files()[0].values.at("INAM"), "Song");
    EXPECT_EQ(model.files()[0].detail, "48000 Hz \u00B7 2 ch \u00B7 16 bit \u00B7 3 chunks");
    EXPECT_EQ(model.files()[1].detail, "WAV");
    EXPECT_EQ(model.message(),
              QString::fromStdString("c.wav: " + FileError::describe(FileError::readCorruptFile, "")));
    EXPECT_TRUE(model.targets().empty());

    // The same URL again is skipped silently; the count is the whole queue's.
    addFiles({QString::fromStdString(a)});
    EXPECT_EQ(model.files().size(), 2u);
    EXPECT_EQ(model.message(),
              QStringLiteral(
                  "2 files ready. Checked fields replace existing values; a checked empty field clears it."));

    // A folder and a FIFO are refused without blocking the reader.
    const std::string fifo = folder.file("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("dir.wav"));
    addFiles({QString::fromStdString(fifo), QString::fromStdString(folder.file("dir.wav"))});
    EXPECT_EQ(model.files().size(), 2u);
    EXPECT_EQ(model.message().count(u'\n'), 1);
    EXPECT_TRUE(model.message().startsWith(QStringLiteral("pipe.wav: ")));
}

TEST_F(MetadataModelTest, QueueLimitIsCheckedBeforeReading) {
    // Sparse files just below and at 512 MiB: a valid WAV whose data chunk fills the rest (a valid
    // WAV's length is even, so 512 MiB less two bytes is the largest that can be queued).
    for (const std::uint64_t size : {MetadataModel::kQueueLimit - 2, MetadataModel::kQueueLimit}) {
        const std::string path = folder.file("big" + std::to_string(size) + ".wav");
        const std::uint64_t body = size - 8;
        const std::uint64_t dataSize = body - 4 - 24 - 8;
        Bytes head = bytes("RIFF");
        put32(head, std::uint32_t(body));
        const Bytes rest = concat({bytes("WAVE"), formatChunk(), bytes("data")});
        head.insert(head.end(), rest.begin(), rest.end());
        put32(head, std::uint32_t(dataSize));
        save(path, head);
        std::filesystem::resize_file(path, size);
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        model.add();
        ASSERT_TRUE(settleMetadataModel(model));
    }
    ASSERT_EQ(model.files().size(), 1u);
    EXPECT_EQ(model.message(), QString::fromStdString("big536870912.wav: " +
                                                      FileError::describe(FileError::readTooLarge, "")));
}

TEST_F(MetadataModelTest, TaggedCopiesTakeFreeNamesAndNeverTouchSources) {
    const std::string source = file("Take.wav", wav(chunk("bext", Bytes(602))));
    const Bytes original = load(source);
    addFiles({QString::fromStdString(source)});
    model.setEnabled({"INAM", "description"});
    model.setValues({{"INAM", "{filename} #{index}"}, {"description", "desc"}});
    model.setRules({{"INAM", MetadataRule::templated}});
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    for (int run = 0; run < 3; ++run) {
        dialogs.openAnswers.push_back({QString::fromStdString(out)});
        model.exportCopies();
        ASSERT_TRUE(settleMetadataModel(model));
    }
    EXPECT_EQ(dialogs.panels.back().prompt, QStringLiteral("Save tagged copies here"));
    EXPECT_TRUE(dialogs.panels.back().directories);
    EXPECT_EQ(model.message(), QStringLiteral("Saved Take-tagged-3.wav"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Take-tagged-2.wav", "Take-tagged-3.wav", "Take-tagged.wav"}));
    const WaveDocument copy = WaveDocument::read(load(out + "/Take-tagged.wav"));
    EXPECT_EQ(copy.values().at("INAM"), "Take #1");
    EXPECT_EQ(copy.values().at("description"), "desc");
    EXPECT_EQ(load(source), original);

    // A deleted source fails alone; no target selected asks for the folder and writes nothing.
    const std::string second = file("Second.wav", wav());
    addFiles({QString::fromStdString(second)});
    std::filesystem::remove(source);
    dialogs.openAnswers.push_back({QString::fromStdString(out)});
    model.exportCopies();
    ASSERT_TRUE(settleMetadataModel(model));
    EXPECT_EQ(model.message(), QString::fromStdString(
                                   "FAILED Take.wav: " + FileError::describe(FileError::readNoSuchFile, "") +
                                   "\nSaved Second-tagged.wav"));
    model.setSelectedOnly(true);
    dialogs.openAnswers.push_back({QString::fromStdString(out)});
    model.exportCopies();
    EXPECT_EQ(model.message(), QStringLiteral("No target files selected."));
    // Nothing to do: no panel at all.
    const size_t panels = dialogs.panels.size();
    model.setEnabled({});
    model.exportCopies();
    EXPECT_EQ(dialogs.panels.size(), panels);
}

TEST_F(MetadataModelTest, AWriteThatFailsMidwayLeavesNoFile) {
    const std::string out = folder.file("limited");
    std::filesystem::create_directory(out);
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        try {
            MetadataModel::writeTaggedCopy(out, "Take.wav", Bytes(100000, 1));
            _exit(0);
        } catch (const FileError&) {
            _exit(3);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(MetadataModelTest, ArtworkFromTheBytesAndItsRemoval) {
    const std::string png = picture("png");
    dialogs.openAnswers.push_back({QString::fromStdString(png)});
    model.chooseArtwork();
    EXPECT_EQ(model.artworkMIME(), QStringLiteral("image/png"));
    EXPECT_TRUE(model.includeArtwork());
    EXPECT_EQ(model.artworkName(), QStringLiteral("picture.png"));
    EXPECT_EQ(model.message(),
              QStringLiteral("Artwork ready. Save tagged copies to apply it to every queued WAV."));

    // A JPEG named .png is a JPEG; a GIF, a PNG signature without an image and 10 MiB + 1 are refused.
    const std::string jpeg = picture("jpg");
    const std::string disguised = folder.file("disguised.png");
    std::filesystem::copy_file(jpeg, disguised);
    dialogs.openAnswers.push_back({QString::fromStdString(disguised)});
    model.chooseArtwork();
    EXPECT_EQ(model.artworkMIME(), QStringLiteral("image/jpeg"));
    const std::string gif = picture("gif");
    const std::string fake = file("fake.png", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0});
    Bytes huge = load(png);
    huge.resize(MetadataModel::kArtworkLimit + 1);
    const std::string tooBig = file("huge.png", huge);
    const std::string refusal = "Image could not be loaded: ";
    for (const auto& [path, text] : {std::pair{gif, FileError::describe(FileError::readCorruptFile, "")},
                                     std::pair{fake, FileError::describe(FileError::readCorruptFile, "")},
                                     std::pair{tooBig, FileError::describe(FileError::readTooLarge, "")}}) {
        dialogs.openAnswers.push_back({QString::fromStdString(path)});
        model.chooseArtwork();
        EXPECT_EQ(model.message(), QString::fromStdString(refusal + text)) << path;
        EXPECT_EQ(model.artworkMIME(), QStringLiteral("image/jpeg")) << "unchanged";
    }

    // Inspecting a file with a cover takes its type but not the action; exporting with the action
    // and no picture removes every picture and leaves the fields.
    const Bytes jpegBytes = load(jpeg);
    const std::string covered = folder.file("covered.wav");
    save(covered,
         WaveDocument::read(wav(infoList({{"INAM", "Hi"}}))).withArtwork(jpegBytes, "image/jpeg").encoded());
    addFiles({QString::fromStdString(covered)});
    model.inspect(model.files().front());
    EXPECT_EQ(model.artworkMIME(), QStringLiteral("image/jpeg"));
    EXPECT_FALSE(model.includeArtwork());
    EXPECT_EQ(model.artworkName(), QStringLiteral("Existing embedded artwork"));
    EXPECT_EQ(model.message(),
              QStringLiteral(
                  "Inspecting covered.wav. Check only the fields you want to apply to every queued file."));
    model.setIncludeArtwork(true);
    model.setArtworkData(std::nullopt);
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    dialogs.openAnswers.push_back({QString::fromStdString(out)});
    model.exportCopies();
    ASSERT_TRUE(settleMetadataModel(model));
    const WaveDocument copy = WaveDocument::read(load(out + "/covered-tagged.wav"));
    EXPECT_EQ(copy.artwork(), std::nullopt);
    EXPECT_EQ(copy.values().at("INAM"), "Hi");
}

TEST_F(MetadataModelTest, TemplatesSaveLoadAndUndoAsOneStep) {
    model.setTemplateName(QStringLiteral("Test batch"));
    model.setEnabled({"IART", "ICMT"});
    model.setValues({{"IART", "Studio"}, {"IGNR", "unchecked"}});
    model.setRules({{"IGNR", MetadataRule::clear}});
    const std::string path = folder.file("t.brindlewick-metadata.json");
    dialogs.saveAnswers.push_back(QString::fromStdString(path));
    model.saveTemplate();
    EXPECT_EQ(dialogs.panels.back().suggestedName, QStringLiteral("Test batch.brindlewick-metadata.json"));
    EXPECT_EQ(model.message(), QStringLiteral("Template \u2018Test batch\u2019 saved: 2 fields."));
    const MetadataTemplate saved = MetadataTemplate::decoded(readFile(path));
    EXPECT_EQ(saved.fields, (std::map<std::string, std::string>{{"IART", "Studio"}, {"ICMT", ""}}));
    EXPECT_TRUE(saved.rules->empty()) << "rules of unchecked fields are dropped";

    // An invalid set-up opens no panel.
    model.setTemplateName(QStringLiteral("  "));
    const size_t panels = dialogs.panels.size();
    model.saveTemplate();
    EXPECT_EQ(dialogs.panels.size(), panels);
    EXPECT_EQ(model.message(), QString::fromStdString("Template could not be saved: " +
                                                      FileError::describe(FileError::readCorruptFile, "")));

    model.resetTemplate();
    EXPECT_EQ(model.templateName(), QStringLiteral("Untitled metadata"));
    EXPECT_EQ(model.message(), QStringLiteral("Template cleared. Queued files are unchanged."));

    // Loading is one undo step.
    const size_t before = model.settingsHistory().past().size();
    dialogs.openAnswers.push_back({QString::fromStdString(path)});
    model.loadTemplate();
    EXPECT_EQ(model.message(),
              QStringLiteral("Loaded \u2018Test batch\u2019. Review 2 checked fields, then save "
                             "tagged copies. Queued files have not been changed."));
    EXPECT_EQ(model.artworkName(), QStringLiteral("Artwork unchanged"));
    ASSERT_EQ(model.settingsHistory().past().size(), before + 1);
    model.settingsHistory().undo();
    EXPECT_EQ(model.templateName(), QStringLiteral("Untitled metadata"));
    EXPECT_TRUE(model.enabled().empty());

    // Refusals leave the set-up alone: a FIFO, an oversized file, a broken file.
    const std::string fifo = folder.file("t.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = folder.file("big.json");
    save(big, Bytes(MetadataModel::kTemplateLimit + 1, ' '));
    const std::string broken = file("broken.json", bytes("{\"name\":1}"));
    for (const std::string& bad : {fifo, big, broken}) {
        dialogs.openAnswers.push_back({QString::fromStdString(bad)});
        model.loadTemplate();
        EXPECT_TRUE(model.message().startsWith(QStringLiteral("Could not load template: "))) << bad;
        EXPECT_EQ(model.templateName(), QStringLiteral("Untitled metadata"));
    }
    // Removing pictures shows its caption.
    MetadataTemplate removing = saved;
    removing.applyArtwork = true;
    save(path, bytes(removing.encoded()));
    dialogs.openAnswers.push_back({QString::fromStdString(path)});
    model.loadTemplate();
    EXPECT_EQ(model.artworkName(), QStringLiteral("Template will remove embedded pictures"));
}

TEST_F(MetadataModelTest, SettingsHistoryLabelsMergingAndBusy) {
    struct Case {
        std::function<void()> change;
        QString label;
    } cases[] = {
        {[&] {
             model.setRules({{"INAM", MetadataRule::clear}});
         },
         QStringLiteral("Metadata: field rules")},
        {[&] { model.setSelectedOnly(true); }, QStringLiteral("Metadata: target mode")},
        {[&] {
             model.setValues({{"INAM", "a"}});
         },
         QStringLiteral("Metadata field")},
        {[&] { model.setEnabled({"INAM"}); }, QStringLiteral("Metadata: enabled")},
        {[&] { model.setTemplateName(QStringLiteral("n")); }, QStringLiteral("Metadata: templateName")},
        {[&] { model.setIncludeArtwork(true); }, QStringLiteral("Metadata: includeArtwork")},
        {[&] { model.setArtworkData(Bytes{1}); }, QStringLiteral("Metadata: artworkData")},
        {[&] { model.setArtworkMIME(QStringLiteral("image/jpeg")); },
         QStringLiteral("Metadata: artworkMIME")},
        {[&] { model.setArtworkName(QStringLiteral("x")); }, QStringLiteral("Metadata: artworkName")},
    };
    for (const Case& c : cases) {
        ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
        c.change();
        QCoreApplication::processEvents();
        ASSERT_FALSE(model.settingsHistory().past().empty());
        EXPECT_EQ(model.settingsHistory().past().back()->label, c.label);
    }
    // Typing into one field merges; another field is its own step.
    const size_t steps = model.settingsHistory().past().size();
    for (const char* text : {"ab", "abc"}) {
        ParameterUndoContext::beginEvent(InputEventType::keyDown);
        model.setValues({{"INAM", text}});
    }
    ParameterUndoContext::beginEvent(InputEventType::keyDown);
    model.setValues({{"INAM", "abc"}, {"IART", "x"}});
    QCoreApplication::processEvents();
    EXPECT_EQ(model.settingsHistory().past().size(), steps + 2);

    // Queue changes are not undoable, and undo is refused while a job runs.
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    model.setFiles({{"id", "/x.wav", {}, "WAV", std::nullopt}});
    model.setTargets({"id"});
    QCoreApplication::processEvents();
    EXPECT_EQ(model.settingsHistory().past().size(), steps + 2);
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    model.setSelectedOnly(false);
    QCoreApplication::processEvents();
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    dialogs.openAnswers.push_back({QString::fromStdString(out)});
    model.exportCopies();
    ASSERT_TRUE(model.busy());
    model.settingsHistory().undo();
    EXPECT_FALSE(model.selectedOnly()) << "undo refused while busy";
    ASSERT_TRUE(settleMetadataModel(model));
    model.settingsHistory().undo();
    EXPECT_TRUE(model.selectedOnly());
}

} // namespace
} // namespace tq
