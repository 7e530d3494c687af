// Studio's file operations: loading audio in the background, project save and open through scripted
// panels, closing tabs, drops and recent items.
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/DescriptorsTaken.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/support/ThreadLimit.hpp"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace tq {
namespace {

using namespace testsupport;

class StudioFiles : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        studio->setRecents(recents);
    }
    QUrl wav(const std::string& name, size_t channels = 1,
             std::optional<std::string> spatial = std::nullopt) {
        const std::string file = folder.file(name);
        clip(channels, 4800, 0.25f, 48000).writeWav(file, true, spatial);
        return QUrl::fromLocalFile(QString::fromStdString(file));
    }
    void loadAndWait(const QList<QUrl>& urls) {
        studio->load(urls);
        idle();
    }
    // Project files are read and written in the background too.
    void idle() { ASSERT_TRUE(awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10))); }
    void saveAndWait() {
        studio->saveProject();
        idle();
    }
    void openAndWait(const QString& file) {
        studio->openProject(QUrl::fromLocalFile(file));
        idle();
    }
    QStringList names() const {
        QStringList result;
        for (const Session& s : studio->sessions())
            result << s.name;
        return result;
    }
    QString path(const std::string& name) const { return QString::fromStdString(folder.file(name)); }

    ScratchFolder folder;
    std::shared_ptr<RecentItems> recents = std::make_shared<RecentItems>();
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
};

TEST_F(StudioFiles, LoadAddsTabsTogetherReportsFailuresAndRecordsRecents) {
    const QUrl a = wav("a.wav"), b = wav("b.wav");
    QStringList statuses;
    QObject::connect(studio.get(), &Studio::statusChanged, [&] { statuses << studio->status(); });
    loadAndWait({a, b});
    EXPECT_EQ(names(), (QStringList{"a.wav", "b.wav"}));
    EXPECT_EQ(studio->current(), 1);
    EXPECT_EQ(studio->status(), "Opened 2 audio file(s). Switch files using the tabs above the waveform.");
    EXPECT_EQ(statuses.front(), "Opening audio…");
    EXPECT_TRUE(statuses.filter("Opening a.wav · ").size() >= 1);
    ASSERT_EQ(recents->items().size(), 2u);
    EXPECT_EQ(recents->items()[0], (RecentEntry{path("b.wav"), false}));
    EXPECT_TRUE(studio->active().sourceFormat.has_value());

    // The same file again is a new, independent document; an unreadable one is only reported.
    writeFile(folder.file("bad.wav"), "not audio");
    loadAndWait({a, QUrl::fromLocalFile(path("bad.wav"))});
    EXPECT_EQ(names(), (QStringList{"a.wav", "b.wav", "a.wav"}));
    EXPECT_NE(studio->sessions()[0].id, studio->sessions()[2].id);
    EXPECT_TRUE(studio->status().startsWith("bad.wav: ")) << studio->status().toStdString();
    EXPECT_FALSE(studio->status().contains("Opened"));

    // Nothing at all: no change, no message.
    studio->setStatus("before");
    studio->load({});
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(), "before");
}

// The system's limit on threads reached when a load starts (here a control group whose task limit
// is what the process has already): the user is told what limit stopped it and what to do, not the
// system's "Resource temporarily unavailable"; once the limit is lifted the same files open.
TEST_F(StudioFiles, AThreadLimitAtOpenSaysWhichLimitAndTheNextOpenWorks) {
    const QUrl a = wav("a.wav");
    QString refused;
    int tabs = 0;
    {
        const testsupport::ThreadLimit limit(0);
        if (!limit.active()) GTEST_SKIP() << "no task control group can be made here";
        studio->load({a});
        refused = studio->status();
        tabs = int(studio->sessions().size());
    }
    EXPECT_EQ(refused.toStdString(),
              "The files could not be opened: the system's limit on threads is reached. Close programs you do "
              "not need, or raise the limit (ulimit -u), and open the files again.");
    EXPECT_EQ(tabs, 0);
    EXPECT_FALSE(studio->busy());
    loadAndWait({a});
    EXPECT_EQ(names(), (QStringList{"a.wav"}));
}

// Writing the settings file waits for the disk: a load's recent entries are written once its
// documents have come, not while they arrive, and then with no further call. A store read from the
// same settings, or one that goes away, writes what is still waiting at once.
TEST_F(StudioFiles, RecentEntriesAreWrittenAfterTheDocumentsArrive) {
    const QString file = path("settings.ini");
    QSettings settings(file, QSettings::IniFormat);
    studio->setRecents(std::make_shared<RecentItems>(&settings));
    const auto onDisk = [&] { return QByteArray::fromStdString(readFile(file.toStdString())); };
    bool arrived = false;
    QObject::connect(studio.get(), &Studio::sessionsChanged, [&] {
        if (arrived || studio->sessions().size() != 2) return;
        arrived = true;
        EXPECT_EQ(studio->recents().items().size(), 2u);
        EXPECT_FALSE(onDisk().contains("b.wav")) << "written while the documents arrived";
    });
    loadAndWait({wav("a.wav"), wav("b.wav")});
    ASSERT_TRUE(arrived);
    for (int i = 0; i < 500 && !onDisk().contains("b.wav"); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(onDisk().contains("a.wav") && onDisk().contains("b.wav"));

    studio->recents().record(path("c.wav"), false);
    const RecentItems reader(&settings);
    ASSERT_EQ(reader.items().size(), 3u);
    EXPECT_EQ(reader.items()[0].path, path("c.wav"));
    {
        RecentItems leaving(&settings);
        leaving.record(path("d.wav"), false);
    }
    EXPECT_TRUE(onDisk().contains("d.wav"));
}

// The waveform of a loaded file needs no build of its own: its peak pyramids were made with the
// read, and they are those a build over its samples gives.
TEST_F(StudioFiles, LoadedAudioComesWithItsPeakPyramids) {
    loadAndWait({wav("three.wav", 3)});
    WaveIndexStore& store = WaveIndexStore::shared();
    const std::vector<Channel>& channels = studio->active().clip.channels;
    const int64_t builds = store.channelBuilds();
    const std::optional<PeakIndexes> found = store.request(channels);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(store.channelBuilds(), builds);
    ASSERT_EQ(found->size(), 3u);
    for (size_t c = 0; c < channels.size(); ++c) {
        const WavePeakIndex fresh{std::span<const float>(*channels[c])};
        EXPECT_EQ((*found)[c]->count(), fresh.count());
        EXPECT_EQ((*found)[c]->lows, fresh.lows);
        EXPECT_EQ((*found)[c]->highs, fresh.highs);
        EXPECT_EQ((*found)[c]->sums, fresh.sums);
    }
}

TEST_F(StudioFiles, DeclaredSpatialFormatIsKeptOnlyWhereItFits) {
    loadAndWait(
        {wav("four.wav", 4, "ACN / SN3D"), wav("three.wav", 3, "ACN / SN3D"), wav("odd.wav", 4, "Stereo?")});
    ASSERT_EQ(studio->sessions().size(), 3u);
    EXPECT_EQ(studio->sessions()[0].spatialFormat, SpatialFormat::sn3d);
    EXPECT_FALSE(studio->sessions()[1].spatialFormat);
    EXPECT_FALSE(studio->sessions()[2].spatialFormat);
}

TEST_F(StudioFiles, SaveAndReopenAProjectThroughThePanels) {
    loadAndWait({wav("take.wav", 2)});
    studio->setFadeDuration(4);
    dialogs.saveAnswers.push_back(path("Mix.marrow"));
    saveAndWait();
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].suggestedName, "Lorvane Brindlewick-session.brdlwk");
    EXPECT_EQ(studio->status(), "Session saved, including original and edited audio.");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Mix.brdlwk", "take.wav"}));
    EXPECT_EQ(recents->items()[0], (RecentEntry{path("Mix.brdlwk"), true}));

    // The corrected name exists: the panel comes again with it; cancelling saves nothing.
    const std::string before = readFile(folder.file("Mix.brdlwk"));
    dialogs.saveAnswers = {path("Mix.marrow"), std::nullopt};
    studio->setFadeDuration(2);
    saveAndWait();
    ASSERT_EQ(dialogs.panels.size(), 3u);
    EXPECT_EQ(dialogs.panels[2].suggestedName, "Mix.brdlwk");
    EXPECT_TRUE(
        dialogs.panels[2].title.startsWith("A project with the corrected .brdlwk name already exists."));
    EXPECT_EQ(readFile(folder.file("Mix.brdlwk")), before);
    // Confirming the corrected name replaces it.
    dialogs.saveAnswers = {path("Mix.marrow"), path("Mix.brdlwk")};
    saveAndWait();
    EXPECT_NE(readFile(folder.file("Mix.brdlwk")), before);

    openAndWait(path("Mix.brdlwk"));
    EXPECT_EQ(studio->status(), "Saved session and processing settings opened.");
    EXPECT_EQ(names(), (QStringList{"take.wav", "take.wav"}));
    EXPECT_EQ(studio->current(), 1);
    EXPECT_EQ(studio->fadeDuration(), 2);
    EXPECT_EQ(studio->active().clip.channel(1), studio->sessions()[0].clip.channel(1));
    EXPECT_EQ(studio->active().sourceFormat, studio->sessions()[0].sourceFormat);
    EXPECT_EQ(studio->rackName(), "Empty rack");
}

TEST_F(StudioFiles, ProjectRackSlotsNamesAndDefaults) {
    Project project;
    project.name = "p";
    project.rate = 8000;
    project.original = project.edited = {std::make_shared<const Samples>(Samples(800, 0.5f))};
    project.rack = std::vector<RackEffect>(14, RackEffect(EffectKind::compressor));
    project.write(folder.file("fourteen.brdlwk"));
    openAndWait(path("fourteen.brdlwk"));
    EXPECT_EQ(studio->rack().size(), 12u);
    EXPECT_EQ(studio->rackName(), "Session rack");
    EXPECT_EQ(studio->fadeShape(), FadeShape::smooth);
    EXPECT_EQ(studio->fadeDuration(), 1);

    project.rack = std::vector<RackEffect>{};
    project.write(folder.file("empty.brdlwk"));
    openAndWait(path("empty.brdlwk"));
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->rackName(), "Empty rack");

    // A damaged file: a message, no tab, no recent entry.
    writeFile(folder.file("bad.brdlwk"), "bplist00 but not really");
    const size_t open = studio->sessions().size();
    openAndWait(path("bad.brdlwk"));
    EXPECT_TRUE(studio->status().startsWith("Could not open session: "));
    EXPECT_EQ(studio->sessions().size(), open);
    EXPECT_EQ(recents->items().size(), 2u);
}

// A session whose settings hold a number that is no number (written by another program, here
// python's plistlib) is refused as every other wrong value is: the field named, no tab, no recent
// entry.
TEST_F(StudioFiles, ASessionWithANumberThatIsNoNumberIsRefusedNamingItsField) {
    Project project;
    project.name = "p";
    project.rate = 8000;
    project.original = project.edited = {std::make_shared<const Samples>(Samples(800, 0.5f))};
    project.fadeDuration = 2;
    project.write(folder.file("good.brdlwk"));
    const std::string tool = sourceDir() + "/tests/documents/plist_tool.py";
    const ProcessResult dumped = runProcess({"python3", tool, "dump", folder.file("good.brdlwk")});
    ASSERT_EQ(dumped.exitCode, 0) << dumped.error;
    const std::string needle = "\"fadeDuration\": {\"$real\": 2.0}";
    std::string contents = dumped.output;
    const auto at = contents.find(needle);
    ASSERT_NE(at, std::string::npos) << contents.substr(0, 400);
    contents.replace(at, needle.size(), "\"fadeDuration\": {\"$real\": \"nan\"}");
    writeFile(folder.file("contents.json"), contents);
    ASSERT_EQ(runProcess({"python3", tool, "write", folder.file("nan.brdlwk"), folder.file("contents.json")})
                  .exitCode,
              0);
    const size_t open = studio->sessions().size();
    const size_t recent = recents->items().size();
    openAndWait(path("nan.brdlwk"));
    EXPECT_EQ(studio->status().toStdString(),
              "Could not open session: The data couldn\u2019t be read because it "
              "isn\u2019t in the correct format (\u201cfadeDuration\u201d).");
    EXPECT_EQ(studio->sessions().size(), open);
    EXPECT_EQ(recents->items().size(), recent);
}

TEST_F(StudioFiles, SavingAtRatesTheReaderRefusesKeepsTheTarget) {
    writeFile(folder.file("keep.brdlwk"), "earlier");
    for (double rate : {705600.0, 6000.0}) {
        open(clip(1, 100, 0.5f, rate), "odd.wav");
        dialogs.saveAnswers.push_back(path("keep.brdlwk"));
        saveAndWait();
        EXPECT_EQ(studio->status(),
                  "Could not save session: The sample rate must be between 8000 and 384000 Hz.");
        EXPECT_EQ(readFile(folder.file("keep.brdlwk")), "earlier");
    }
}

TEST_F(StudioFiles, ClosingAsksOnlyForWorkAndPicksTheNextTab) {
    loadAndWait({wav("a.wav"), wav("b.wav"), wav("c.wav")});
    // Fresh files with a source format: no question even with confirm.
    EXPECT_FALSE(studio->documentHoldsWork(studio->sessions()[2].id));
    // Closing the active middle tab activates the one that was third.
    studio->choose(1, true);
    studio->closeTab(studio->sessions()[1].id, true);
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(names(), (QStringList{"a.wav", "c.wav"}));
    EXPECT_EQ(studio->active().name, "c.wav");

    // Audio only in memory asks; "Keep Open" keeps it.
    open(clip(1, 100, 0.5f), "copy");
    EXPECT_TRUE(studio->documentHoldsWork(studio->active().id));
    dialogs.alertAnswers.push_back(0);
    studio->closeTab(studio->active().id, true);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Close copy?");
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Keep Open", "Close File"}));
    EXPECT_EQ(studio->sessions().size(), 3u);
    // Without confirm it closes at once; the last tab was active, so the new last becomes active.
    studio->closeTab(studio->active().id, false);
    EXPECT_EQ(studio->active().name, "c.wav");

    // Closing an inactive tab keeps the active document and its selection.
    studio->setSelection(TimeRange{0.01, 0.02});
    ASSERT_TRUE(studio->selection()) << studio->duration();
    studio->closeTab(studio->sessions()[0].id, true);
    EXPECT_EQ(names(), (QStringList{"c.wav"}));
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->upper, 0.02);

    // The last tab: the empty editor.
    studio->setViewport({0.2, 0.4});
    studio->closeTab(studio->active().id, true);
    EXPECT_FALSE(studio->hasFile());
    EXPECT_EQ(studio->status(), "No audio files open.");
    EXPECT_FALSE(studio->selection());
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->viewport().upper, 1);
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->rackName(), "Empty rack");
    EXPECT_TRUE(studio->documentRacks().empty());
}

TEST_F(StudioFiles, DropsOpenProjectsFirstThenOneLoad) {
    Project project;
    project.name = "dropped";
    project.rate = 8000;
    project.original = project.edited = {std::make_shared<const Samples>(Samples(80, 0.5f))};
    project.write(folder.file("s.BRDLWK"));
    const QUrl one = wav("one.wav"), two = wav("two.wav");
    QList<QStringList> seen;
    QObject::connect(studio.get(), &Studio::sessionsChanged, [&] { seen << names(); });
    studio->loadDroppedFiles(
        {one, QUrl("https://example.org/x.wav"), QUrl::fromLocalFile(path("s.BRDLWK")), two});
    // The project opens first; the audio arrives after it as one batch.
    EXPECT_TRUE(studio->busy());
    idle();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.front(), (QStringList{"dropped"}));
    EXPECT_EQ(names(), (QStringList{"dropped", "one.wav", "two.wav"}));

    studio->loadDroppedFiles({QUrl("https://example.org/a.wav")});
    EXPECT_EQ(studio->status(), "No readable audio file URLs were dropped.");
}

// Files handed over at launch are read ahead (preloadDroppedFiles) while the window is built; the
// load of the same drop takes that read over and ends as a load of its own would: the same tabs,
// statuses and failures, whether the read has ended by then or not. A load of other files, or of a
// drop whose files are not all audio, reads for itself.
TEST_F(StudioFiles, AHandedOverReadIsTakenOverByItsLoad) {
    const QUrl a = wav("a.wav"), b = wav("b.wav", 2);
    writeFile(folder.file("bad.wav"), "not audio");
    const QList<QUrl> drop{a, QUrl("https://example.org/x.wav"), b, QUrl::fromLocalFile(path("bad.wav"))};
    for (const bool readEnded : {false, true}) {
        SCOPED_TRACE(readEnded ? "read ended before the load" : "load during the read");
        studio = std::make_unique<Studio>();
        studio->setRecents(recents);
        studio->preloadDroppedFiles(drop);
        EXPECT_FALSE(studio->busy()) << "the window stays usable until the files are opened";
        if (readEnded) QThread::msleep(300);
        QStringList statuses;
        QObject::connect(studio.get(), &Studio::statusChanged, [&] { statuses << studio->status(); });
        studio->loadDroppedFiles(drop);
        EXPECT_TRUE(studio->busy());
        ASSERT_TRUE(awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
        EXPECT_EQ(names(), (QStringList{"a.wav", "b.wav"}));
        EXPECT_EQ(studio->current(), 1);
        EXPECT_EQ(studio->active().clip.channelCount(), 2u);
        EXPECT_EQ(statuses.front(), "Opening audio…");
        EXPECT_TRUE(studio->status().startsWith("bad.wav: ")) << studio->status().toStdString();
    }

    // Another drop than the one read ahead is read for itself; the read ahead is dropped.
    studio = std::make_unique<Studio>();
    studio->preloadDroppedFiles({a});
    loadAndWait({b});
    EXPECT_EQ(names(), (QStringList{"b.wav"}));
    studio->loadDroppedFiles({a});
    ASSERT_TRUE(awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
    EXPECT_EQ(names(), (QStringList{"b.wav", "a.wav"}));
}

// The files on the command line are read from the program's start, before the studio exists
// (preloadBeforeStudio). The studio whose read ahead names the same files takes that read over:
// its documents hold what that read found, though the file has changed since. One that reads ahead
// other files drops it and reads its own.
TEST_F(StudioFiles, AReadBegunBeforeTheStudioIsTakenOverByIt) {
    const QUrl a = wav("a.wav"), b = wav("b.wav", 2);
    // A new studio that reads `file` ahead and opens it, as the launch does; false if it never
    // finished.
    const auto openReadAhead = [this](const QUrl& file) {
        studio = std::make_unique<Studio>();
        studio->setRecents(recents);
        studio->preloadDroppedFiles({file});
        studio->loadDroppedFiles({file});
        return awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10));
    };
    studio.reset();
    Studio::preloadBeforeStudio({a});
    // Ample for a read of a tenth of a second of audio; the new file replaces the old one (a
    // rename), so a read still under way would read the old one to its end all the same.
    QThread::msleep(1000);
    clip(3, 4800, 0.5f, 48000).writeWav(folder.file("a.wav"), true);
    ASSERT_TRUE(openReadAhead(a));
    EXPECT_EQ(names(), (QStringList{"a.wav"}));
    EXPECT_EQ(studio->active().clip.channelCount(), 1u) << "read again instead of taken over";

    Studio::preloadBeforeStudio({a});
    ASSERT_TRUE(openReadAhead(b));
    EXPECT_EQ(names(), (QStringList{"b.wav"}));
    EXPECT_EQ(studio->active().clip.channelCount(), 2u);
    // The dropped read no longer waits: the next studio reading `a` ahead reads it as it is now.
    clip(4, 4800, 0.5f, 48000).writeWav(folder.file("a.wav"), true);
    ASSERT_TRUE(openReadAhead(a));
    EXPECT_EQ(studio->active().clip.channelCount(), 4u);
}

// A studio that goes away while it still reads ahead stops the read and does not wait for it.
TEST_F(StudioFiles, AStudioGoingAwayStopsItsReadAhead) {
    const std::string file = folder.file("long.wav");
    clip(2, 48000 * 120, 0.25f, 48000).writeWav(file, true);
    for (int round = 0; round < 3; ++round) {
        studio->preloadDroppedFiles({QUrl::fromLocalFile(QString::fromStdString(file))});
        studio = std::make_unique<Studio>();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(studio->sessions().empty());
}

TEST_F(StudioFiles, RecentEntriesReopenOrReportAMissingFile) {
    const QUrl a = wav("a.wav");
    recents->record(a, false);
    recents->record(path("gone.wav"), false);
    studio->openRecent(recents->items()[0]);
    EXPECT_EQ(studio->status(),
              "File not found: " + path("gone.wav") + ". Use Browse computer to locate it.");
    EXPECT_EQ(recents->items().size(), 2u);
    studio->openRecent(recents->items()[1]);
    ASSERT_TRUE(awaitIdle(*studio, std::chrono::seconds(60), std::chrono::milliseconds(10)));
    EXPECT_EQ(names(), (QStringList{"a.wav"}));
    EXPECT_EQ(recents->items()[0].path, path("a.wav"));
}


// Opening files with no file descriptor left: every file is named with its failure and none is
// said to be opened; once descriptors are free again the same files open.
TEST_F(StudioFiles, OpensWithoutFreeDescriptorsReportEachFailure) {
    QList<QUrl> urls;
    for (int i = 0; i < 10; ++i)
        urls << wav("take" + std::to_string(i) + ".wav");
    // A pool thread for the read made beforehand: a thread cannot be started without descriptors.
    loadAndWait({wav("first.wav")});
    {
        const DescriptorsTaken taken;
        studio->load(urls);
        idle();
    }
    EXPECT_EQ(names(), QStringList{"first.wav"});
    const QStringList failures = studio->status().split(QStringLiteral(" · "));
    ASSERT_EQ(failures.size(), 10) << studio->status().toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(failures[i].startsWith(QStringLiteral("take%1.wav: ").arg(i)) &&
                    failures[i].contains(QStringLiteral("Too many open files")))
            << failures[i].toStdString();
    EXPECT_FALSE(studio->status().contains("Opened"));

    loadAndWait(urls);
    EXPECT_EQ(studio->sessions().size(), 11u);
    EXPECT_EQ(studio->status(), "Opened 10 audio file(s). Switch files using the tabs above the waveform.");
}

// A save killed halfway leaves its temporary file beside the session: the next opening of the
// session, the next save of it and the next opening of an audio file beside such a leftover of its
// own remove it.
TEST_F(StudioFiles, TheNextOpenOrSaveRemovesWhatAKilledSaveLeft) {
    const QUrl take = wav("take.wav", 2);
    loadAndWait({take});
    dialogs.saveAnswers.push_back(path("Mix.brdlwk"));
    saveAndWait();
    const std::vector<std::string> kept{"Mix.brdlwk", "take.wav"};
    ASSERT_EQ(folder.entries(), kept);
    const auto leftover = [&](const std::string& name) {
        writeFile(folder.file(name), std::string(4096, 'x'));
        const timespec hourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {hourAgo, hourAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.file(name).c_str(), times, 0), 0);
    };

    leftover(".Mix.brdlwk.tmp-K1ll3d");
    openAndWait(path("Mix.brdlwk"));
    EXPECT_EQ(studio->status(), "Saved session and processing settings opened.");
    EXPECT_EQ(folder.entries(), kept);

    leftover(".Mix.brdlwk.tmp-K1ll3d");
    dialogs.saveAnswers.push_back(path("Mix.brdlwk"));
    saveAndWait();
    EXPECT_EQ(studio->status(), "Session saved, including original and edited audio.");
    EXPECT_EQ(folder.entries(), kept);

    leftover(".take.wav.tmp-K1ll3d");
    loadAndWait({take});
    EXPECT_EQ(folder.entries(), kept);
}

} // namespace
} // namespace tq
