// The computer browser: listing, navigation and inspection on generated folders; the preview on
// the JACK server of the test run; the window driven with QTest on the offscreen platform, with
// sampled pixels of the overview and renders in review/.
#include "main/documents/views/ComputerBrowser.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/documents/ComputerBrowserModel.hpp"
#include "main/documents/views/BrowserPreviewWaveform.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tq;
using testsupport::ScratchFolder;
using tq::test::waitUntil;

namespace {

AudioClip steady(int64_t frames, float level, double rate = 48000, size_t channels = 1) {
    return AudioClip::fromSamples(std::vector<Samples>(channels, Samples(size_t(frames), level)), rate);
}

// A WAV file: 16-bit PCM, or 32-bit float.
void writeWav(const std::string& path, const AudioClip& clip, bool floating = false) {
    clip.writeWav(path, floating);
}

void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

QUrl url(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

std::vector<QString> names(const ComputerBrowserModel& model) {
    std::vector<QString> out;
    for (const BrowserEntry& entry : model.entries())
        out.push_back(entry.url.fileName());
    return out;
}

bool jackRunning() {
    AudioHardware::shared().refresh();
    try {
        AudioHardware::shared().playbackDevice();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Listing ------------------------------------------------------------------------------------------

TEST(BrowserListing, OrderKindsAndCount) {
    ScratchFolder folder("tq-browser.");
    for (const char* name :
         {"take 10.wav", "take 2.wav", "Song.WAV", "notes.txt", ".hidden.wav", "mix.BRDLWK"})
        touch(folder.file(name));
    std::filesystem::create_directory(folder.file("Album"));
    std::filesystem::create_directory(folder.file("x.wav"));
    ComputerBrowserModel model;
    model.go(url(folder.path()));
    EXPECT_EQ(names(model), (std::vector<QString>{"Album", "x.wav", "mix.BRDLWK", "Song.WAV", "take 2.wav",
                                                  "take 10.wav"}));
    EXPECT_EQ(model.message(), "6 folders, audio files and projects");
    ASSERT_EQ(model.entries().size(), 6u);
    EXPECT_TRUE(model.entries()[1].directory);
    EXPECT_FALSE(model.entries()[2].directory);

    // The Part's own folder: four entries.
    ScratchFolder plain("tq-browser.");
    for (const char* name : {"take 10.wav", "take 2.wav", "Song.WAV", "notes.txt", ".hidden.wav"})
        touch(plain.file(name));
    std::filesystem::create_directory(plain.file("Album"));
    model.go(url(plain.path()));
    EXPECT_EQ(names(model), (std::vector<QString>{"Album", "Song.WAV", "take 2.wav", "take 10.wav"}));
    EXPECT_EQ(model.message(), "4 folders, audio files and projects");
}

TEST(BrowserListing, NavigationAndUnreadableFolders) {
    ScratchFolder folder("tq-browser.");
    std::filesystem::create_directory(folder.file("a"));
    touch(folder.file("a/one.wav"));
    ComputerBrowserModel model;
    EXPECT_EQ(model.folder(), QUrl::fromLocalFile(QDir::homePath()));
    model.back(); // empty stack: nothing
    EXPECT_EQ(model.folder(), QUrl::fromLocalFile(QDir::homePath()));

    model.go(url(folder.path()));
    model.setSelection({url(folder.file("a"))});
    model.go(url(folder.file("a")));
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_EQ(names(model), std::vector<QString>{"one.wav"});
    model.go(url(folder.file("a"))); // the same folder is pushed again
    model.back();
    EXPECT_EQ(model.folder(), url(folder.file("a")));
    model.back();
    EXPECT_EQ(model.folder(), url(folder.path()));
    ASSERT_EQ(model.backStack().size(), 1u);

    // A removed folder and a regular file cannot be listed; the back stack still grows.
    for (const std::string& path : {folder.file("gone"), folder.file("a/one.wav")}) {
        model.go(url(path));
        EXPECT_TRUE(model.entries().empty());
        EXPECT_TRUE(model.message().startsWith("Could not read folder: ")) << model.message().toStdString();
    }
    EXPECT_EQ(model.backStack().size(), 3u);
    // Permission bits: root reads anything, so only others see the refusal.
    if (geteuid() != 0) {
        std::filesystem::create_directory(folder.file("closed"));
        std::filesystem::permissions(folder.file("closed"), std::filesystem::perms::none);
        model.go(url(folder.file("closed")));
        EXPECT_EQ(model.message(), "Could not read folder: Permission denied");
        std::filesystem::permissions(folder.file("closed"), std::filesystem::perms::owner_all);
    }
}

TEST(BrowserListing, ChooseGoesThroughTheDialogs) {
    ScratchFolder folder("tq-browser.");
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    ComputerBrowserModel model;
    model.choose(); // cancelled
    EXPECT_TRUE(model.backStack().empty());
    dialogs.openAnswers.push_back({QString::fromStdString(folder.path())});
    model.choose();
    EXPECT_EQ(model.folder(), url(folder.path()));
    ASSERT_EQ(dialogs.panels.size(), 2u);
    EXPECT_TRUE(dialogs.panels.back().directories);
    EXPECT_EQ(dialogs.panels.back().directory, QDir::homePath());
}

// Inspection ---------------------------------------------------------------------------------------

TEST(BrowserInspection, Overview) {
    const auto overview = BrowserAudioDetails::overview(steady(2400, 0.1f));
    ASSERT_EQ(overview.size(), 512u);
    for (float peak : overview)
        EXPECT_FLOAT_EQ(peak, 0.1f);
    EXPECT_EQ(BrowserAudioDetails::overview(steady(100, 0.2f)).size(), 100u);
    EXPECT_TRUE(BrowserAudioDetails::overview(AudioClip()).empty());
    // The largest finite magnitude over all channels; NaN and infinity are skipped.
    Samples left(4, 0.1f), right(4, 0.0f);
    left[1] = -0.7f;
    right[2] = std::numeric_limits<float>::infinity();
    right[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(BrowserAudioDetails::overview(AudioClip::fromSamples({left, right}, 100)),
              (std::vector<float>{0.1f, 0.7f, 0.1f, 0.1f}));
    EXPECT_EQ(BrowserAudioDetails::depthText(std::nullopt, "a.MP3"), "N/A (compressed)");
    EXPECT_EQ(BrowserAudioDetails::depthText(std::nullopt, "a.wav"), "Unknown source depth");
    EXPECT_EQ(BrowserAudioDetails::depthText("24-bit PCM", "a.mp3"), "24-bit PCM");
}

// The figures read in one pass over blocks equal the whole clip's, and a file the clip's reading
// refuses is refused with the same error.
TEST(BrowserInspection, StreamedFiguresEqualTheWholeClips) {
    ScratchFolder folder("tq-browser-stream.");
    auto noise = [](size_t channels, size_t frames, std::uint32_t seed) {
        std::vector<Samples> rows(channels, Samples(frames));
        for (Samples& row : rows)
            for (size_t i = 0; i < frames; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // Louder stretches, so that spans differ and block edges fall inside them.
                row[i] = (float(seed >> 8) / float(1 << 24) - 0.5f) * (i % 7919 < 40 ? 1.8f : 0.6f);
            }
        return AudioClip::fromSamples(std::move(rows), 44100);
    };
    noise(2, 200003, 1).writeWav(folder.file("stereo.wav"), false);
    noise(3, 70001, 2).writeWav(folder.file("three.wav"), true);
    noise(1, 100, 3).writeWav(folder.file("short.wav"), false);
    ASSERT_EQ(
        testsupport::runProcess({"sox", folder.file("stereo.wav"), folder.file("stereo.flac")}).exitCode, 0);
    {
        // Cut short: its header announces more frames than it holds.
        const std::string bytes = testsupport::readFile(folder.file("stereo.wav"));
        testsupport::writeFile(folder.file("cut.wav"), bytes.substr(0, bytes.size() / 2));
    }
    touch(folder.file("empty.wav"));
    auto outcome = [](const std::function<BrowserAudioDetails()>& read) {
        try {
            return std::pair(read(), std::string());
        } catch (const std::exception& error) {
            return std::pair(BrowserAudioDetails(), std::string(error.what()));
        }
    };
    for (const char* name : {"stereo.wav", "three.wav", "short.wav", "stereo.flac", "cut.wav", "empty.wav"}) {
        SCOPED_TRACE(name);
        const std::string file = folder.file(name);
        const auto streamed = outcome([&] { return BrowserAudioDetails::read(file); });
        const auto whole = outcome([&] {
            const AudioClip clip = AudioClip::read(file);
            BrowserAudioDetails details;
            details.peaks = BrowserAudioDetails::overview(clip);
            details.duration = double(clip.frames()) / clip.rate;
            details.rate = clip.rate;
            details.channels = int(clip.channelCount());
            details.depth = streamed.first.depth;
            return details;
        });
        EXPECT_EQ(streamed.second, whole.second);
        EXPECT_TRUE(streamed.first == whole.first);
        if (std::string(name) == "cut.wav" || std::string(name) == "empty.wav") {
            EXPECT_FALSE(streamed.second.empty());
        } else {
            EXPECT_EQ(streamed.first.peaks.size(), std::string(name) == "short.wav" ? 100u : 512u);
        }
    }
}

TEST(BrowserInspection, ReadsOneSelectedFileAndDropsStaleResults) {
    ScratchFolder folder("tq-browser.");
    writeWav(folder.file("a.wav"), steady(2400, 0.1f));
    writeWav(folder.file("b.wav"), steady(100, 0.5f, 44100, 2), true);
    touch(folder.file("broken.wav"));
    touch(folder.file("p.brdlwk"));
    std::filesystem::create_directory(folder.file("sub"));
    ComputerBrowserModel model;
    model.go(url(folder.path()));
    EXPECT_EQ(model.inspectionMessage(), "Select an audio file to see its waveform and properties.");

    model.setSelection({url(folder.file("a.wav"))});
    model.inspectSelection();
    EXPECT_TRUE(model.inspecting());
    EXPECT_EQ(model.inspectionMessage(), "Reading waveform and file properties…");
    ASSERT_TRUE(waitUntil([&] { return !model.inspecting(); }));
    ASSERT_TRUE(model.details());
    EXPECT_EQ(model.details()->rate, 48000);
    EXPECT_EQ(model.details()->depth, "16-bit PCM");
    EXPECT_DOUBLE_EQ(model.details()->duration, 0.05);
    ASSERT_EQ(model.details()->peaks.size(), 512u);
    EXPECT_NEAR(model.details()->peaks[300], 0.1, 1e-4);
    EXPECT_EQ(model.inspectionMessage(), "Click or drag the waveform to listen from that point.");

    // Two quick selections: only the last one lands.
    model.setSelection({url(folder.file("a.wav"))});
    model.inspectSelection();
    model.setSelection({url(folder.file("b.wav"))});
    model.inspectSelection();
    ASSERT_TRUE(waitUntil([&] { return !model.inspecting(); }));
    QThreadPool& pool = ComputerBrowserModel::inspectionPool();
    pool.waitForDone();
    QTest::qWait(20);
    ASSERT_TRUE(model.details());
    EXPECT_EQ(model.details()->peaks.size(), 100u);
    EXPECT_EQ(model.details()->depth, "32-bit float");
    EXPECT_EQ(model.details()->channels, 2);

    // Folders, projects, several files and unlisted files are not inspected.
    for (const QList<QUrl>& selection :
         {QList<QUrl>{url(folder.file("sub"))}, QList<QUrl>{url(folder.file("p.brdlwk"))},
          QList<QUrl>{url(folder.file("a.wav")), url(folder.file("b.wav"))},
          QList<QUrl>{url("/elsewhere.wav")}}) {
        model.setSelection(selection);
        model.inspectSelection();
        EXPECT_FALSE(model.inspecting());
        EXPECT_FALSE(model.details());
        EXPECT_EQ(model.inspectionMessage(), "Select one audio file to see its waveform and properties.");
    }

    model.setSelection({url(folder.file("broken.wav"))});
    model.inspectSelection();
    ASSERT_TRUE(waitUntil([&] { return !model.inspecting(); }));
    EXPECT_FALSE(model.details());
    EXPECT_TRUE(model.inspectionMessage().startsWith("Cannot inspect this file: "))
        << model.inspectionMessage().toStdString();

    // A model released while its read waits in the pool neither blocks nor receives it.
    auto gone = std::make_unique<ComputerBrowserModel>();
    gone->go(url(folder.path()));
    gone->setSelection({url(folder.file("a.wav"))});
    gone->inspectSelection();
    gone.reset();
    pool.waitForDone();
    QTest::qWait(20);
}

// Preview ------------------------------------------------------------------------------------------

class BrowserPreview : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!jackRunning()) GTEST_SKIP() << "no output device (is the JACK server running?)";
        writeWav(folder.file("three.wav"), steady(48000 * 3, 0.1f, 48000, 2));
        writeWav(folder.file("short.wav"), steady(4800, 0.1f));
        model.go(url(folder.path()));
    }
    void load(const std::string& name, std::optional<double> at = std::nullopt) {
        model.preview(url(folder.file(name)), at);
        ASSERT_TRUE(model.previewLoading());
        ASSERT_TRUE(waitUntil([&] { return !model.previewLoading(); }));
        ASSERT_GT(model.previewDuration(), 0) << model.message().toStdString();
    }
    ScratchFolder folder{"tq-browser."};
    ComputerBrowserModel model;
};

TEST_F(BrowserPreview, StartsNearTheEndPausesResumesAndRestarts) {
    load("three.wav", 5);
    EXPECT_NEAR(model.previewPosition(), 2.999, 1e-6);
    EXPECT_TRUE(model.previewPlaying());
    EXPECT_EQ(model.message(), "Preview: three.wav");
    // It plays the last millisecond out and pauses at the end.
    ASSERT_TRUE(waitUntil([&] { return !model.previewPlaying(); }));
    EXPECT_DOUBLE_EQ(model.previewPosition(), 3);
    model.preview(url(folder.file("three.wav"))); // at the end: from the start
    EXPECT_TRUE(model.previewPlaying());
    EXPECT_LT(model.previewPosition(), 0.1);
    model.preview(url(folder.file("three.wav")));
    EXPECT_FALSE(model.previewPlaying());
    const double paused = model.previewPosition();
    QTest::qWait(150);
    EXPECT_DOUBLE_EQ(model.previewPosition(), paused);
    model.preview(url(folder.file("three.wav")));
    EXPECT_TRUE(model.previewPlaying());
    ASSERT_TRUE(waitUntil([&] { return model.previewPosition() > paused; }));
    // With a time: seek and play.
    model.preview(url(folder.file("three.wav")), 1.5);
    EXPECT_TRUE(model.previewPlaying());
    EXPECT_NEAR(model.previewPosition(), 1.5, 0.05);
}

TEST_F(BrowserPreview, SeekClampsAndStopDropsALoad) {
    model.seekPreview(2);
    EXPECT_EQ(model.previewPosition(), 0);
    load("three.wav");
    model.seekPreview(-1);
    EXPECT_EQ(model.previewPosition(), 0);
    model.seekPreview(100);
    EXPECT_EQ(model.previewPosition(), 3);
    model.stopPreview();
    EXPECT_EQ(model.previewDuration(), 0);
    EXPECT_FALSE(model.previewPlaying());

    model.preview(url(folder.file("short.wav")));
    EXPECT_TRUE(model.previewLoading());
    model.stopPreview();
    EXPECT_FALSE(model.previewLoading());
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(model.previewDuration(), 0);
    EXPECT_FALSE(model.previewURL());
    EXPECT_FALSE(model.previewPlaying());
}

TEST_F(BrowserPreview, OggVorbisAndUnreadableFiles) {
    ASSERT_EQ(
        testsupport::runQuietly({"oggenc", "-Q", "-o", folder.file("tone.ogg"), folder.file("three.wav")}),
        0);
    load("tone.ogg");
    EXPECT_NEAR(model.previewDuration(), 3, 0.01);
    EXPECT_TRUE(model.previewPlaying());

    touch(folder.file("noise.wav"));
    model.preview(url(folder.file("noise.wav")));
    ASSERT_TRUE(waitUntil([&] { return !model.previewLoading(); }));
    EXPECT_TRUE(model.message().startsWith("Preview failed: ")) << model.message().toStdString();
    EXPECT_EQ(model.previewDuration(), 0);
}

TEST_F(BrowserPreview, VolumeReachesTheLoadedPlayer) {
    model.setPreviewVolume(0.25);
    load("short.wav");
    EXPECT_EQ(model.previewVolume(), 0.25);
    model.setPreviewVolume(1);
    EXPECT_EQ(model.previewVolume(), 1);
}

// Window -------------------------------------------------------------------------------------------

class BrowserWindow : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        scope = std::make_unique<DialogsScope>(dialogs);
        writeWav(folder.file("a.wav"), steady(48000 * 4, 0.3f, 48000, 2));
        writeWav(folder.file("b.wav"), steady(22050, 0.5f, 22050));
        writeWav(folder.file("c.wav"), steady(48000 * 61.5, 0.05f));
        touch(folder.file("song.brdlwk"));
        std::filesystem::create_directory(folder.file("Album"));
        view = std::make_unique<ComputerBrowser>(*studio);
        view->resize(780, 600);
        view->show();
        view->browser().go(url(folder.path()));
    }
    void TearDown() override {
        view.reset();
        scope.reset();
        StudioFixture::TearDown();
    }
    QModelIndex row(const QString& name) {
        QAbstractItemModel* rows = view->list()->model();
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->index(i, 0).data().toString() == name) return rows->index(i, 0);
        return {};
    }
    QPoint centre(const QString& name) { return view->list()->visualRect(row(name)).center(); }
    void click(const QString& name, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, modifiers, centre(name));
    }
    void doubleClick(const QString& name) {
        // The list takes a double-click only on the row the first press hit.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, centre(name));
        QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, centre(name));
    }
    void inspected() {
        ASSERT_TRUE(waitUntil([&] { return !view->browser().inspecting(); }));
    }
    bool idle() {
        return waitUntil([&] { return !studio->busy(); });
    }

    ScratchFolder folder{"tq-browser."};
    ScriptedDialogs dialogs;
    std::unique_ptr<DialogsScope> scope;
    std::unique_ptr<ComputerBrowser> view;
};

TEST_F(BrowserWindow, StatesBeforeAnySelection) {
    ComputerBrowser fresh(*studio);
    fresh.show();
    EXPECT_FALSE(fresh.backButton()->isEnabled());
    EXPECT_FALSE(fresh.openButton()->isEnabled());
    EXPECT_FALSE(fresh.previewButton()->isEnabled());
    EXPECT_FALSE(fresh.stopButton()->isEnabled());
    EXPECT_FALSE(fresh.positionSlider()->isEnabled());
    EXPECT_FALSE(fresh.propertiesRow()->isVisible());
    EXPECT_FALSE(fresh.waveform()->isVisible());
    EXPECT_EQ(fresh.timeText()->text(), "00:00.000 / 00:00.000");
    EXPECT_EQ(ComputerBrowser::rateText(22050), "22.05 kHz");
    EXPECT_EQ(ComputerBrowser::rateText(44100), "44.1 kHz");
    EXPECT_EQ(ComputerBrowser::rateText(48000), "48 kHz");
    EXPECT_EQ(ComputerBrowser::rateText(11025), "11.03 kHz");
    fresh.browser().go(QUrl::fromLocalFile("/"));
    EXPECT_FALSE(fresh.upButton()->isEnabled());
    EXPECT_TRUE(fresh.backButton()->isEnabled());
    QTest::mouseClick(fresh.upButton(), Qt::LeftButton); // disabled: stays at the root
    EXPECT_EQ(fresh.browser().folder(), QUrl::fromLocalFile("/"));
}

TEST_F(BrowserWindow, SelectingInspectsAndShowsProperties) {
    click("b.wav");
    inspected();
    EXPECT_TRUE(view->propertiesRow()->isVisible());
    EXPECT_EQ(view->propertyValue(0)->text(), "22.05 kHz");
    EXPECT_EQ(view->propertyValue(1)->text(), "16-bit PCM");
    EXPECT_EQ(view->propertyValue(2)->text(), "1");
    EXPECT_EQ(view->propertyValue(3)->text(), "00:01.000");
    EXPECT_TRUE(view->previewButton()->isEnabled());
    EXPECT_TRUE(view->openButton()->isEnabled());
    click("c.wav");
    inspected();
    EXPECT_EQ(view->propertyValue(3)->text(), "01:01.500");
    EXPECT_EQ(view->timeText()->text(), "00:00.000 / 01:01.500");
    // A project is listed but neither inspected nor previewed.
    click("song.brdlwk");
    EXPECT_FALSE(view->propertiesRow()->isVisible());
    EXPECT_FALSE(view->previewButton()->isEnabled());
    EXPECT_TRUE(studio->sessions().empty());
    QTest::qWait(20); // the layout settles after the overview hides
    pictures::grab(*view, panel(), "browser-folder");
}

TEST_F(BrowserWindow, DoubleClicksGoOpenAndLoad) {
    doubleClick("Album");
    EXPECT_EQ(view->browser().folder(), url(folder.file("Album")));
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    EXPECT_EQ(view->browser().folder(), url(folder.path()));

    doubleClick("song.brdlwk"); // not a readable project: the studio says so
    ASSERT_TRUE(idle());
    EXPECT_TRUE(studio->status().startsWith("Could not open session: ")) << studio->status().toStdString();
    EXPECT_TRUE(studio->sessions().empty());

    doubleClick("a.wav");
    ASSERT_TRUE(idle());
    doubleClick("b.wav");
    ASSERT_TRUE(idle());
    ASSERT_EQ(studio->sessions().size(), 2u) << studio->status().toStdString();
    EXPECT_EQ(studio->sessions()[0].name, "a.wav");
    EXPECT_EQ(studio->sessions()[1].name, "b.wav");
}

TEST_F(BrowserWindow, OpenSelectedTakesProjectsApartAndLoadsFilesTogether) {
    // One folder: shown.
    click("Album");
    QTest::mouseClick(view->openButton(), Qt::LeftButton);
    EXPECT_EQ(view->browser().folder(), url(folder.file("Album")));
    view->browser().back();

    int loads = 0;
    QObject::connect(studio.get(), &Studio::busyChanged, [&] { loads += studio->busy() ? 1 : 0; });
    QStringList statuses;
    QObject::connect(studio.get(), &Studio::statusChanged, [&] { statuses.push_back(studio->status()); });
    click("c.wav");
    click("a.wav", Qt::ControlModifier);
    click("song.brdlwk", Qt::ControlModifier);
    click("b.wav", Qt::ControlModifier);
    click("Album", Qt::ControlModifier);
    EXPECT_EQ(view->browser().selection().size(), 5);
    QTest::mouseClick(view->openButton(), Qt::LeftButton);
    ASSERT_TRUE(idle());
    // The project's refusal comes before the load begins.
    const auto refused = std::find_if(statuses.begin(), statuses.end(), [](const QString& s) {
        return s.startsWith("Could not open session: ");
    });
    ASSERT_NE(refused, statuses.end()) << statuses.join(" | ").toStdString();
    EXPECT_LT(refused - statuses.begin(), statuses.indexOf("Opening audio…"));
    ASSERT_EQ(studio->sessions().size(), 3u) << studio->status().toStdString();
    // The listing's order, all in one load.
    EXPECT_EQ(studio->sessions()[0].name, "a.wav");
    EXPECT_EQ(studio->sessions()[1].name, "b.wav");
    EXPECT_EQ(studio->sessions()[2].name, "c.wav");
    EXPECT_LE(loads, 2); // the project's attempt and one load

    // Busy: nothing opens.
    studio->setBusy(true);
    EXPECT_FALSE(view->openButton()->isEnabled());
    view->open({url(folder.file("a.wav"))});
    studio->setBusy(false);
    EXPECT_EQ(studio->sessions().size(), 3u);
}

TEST_F(BrowserWindow, WaveformClickPreviewsFromThePickedTime) {
    if (!jackRunning()) GTEST_SKIP() << "no output device";
    click("a.wav");
    inspected();
    BrowserPreviewWaveform* waveform = view->waveform();
    ASSERT_TRUE(waveform->isVisible());
    const int w = waveform->width();
    // A drag moves only the cursor until release.
    QTest::mousePress(waveform, Qt::LeftButton, {}, QPoint(w / 2, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(w * 0.75, 30), waveform->mapToGlobal(QPointF(w * 0.75, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(waveform, &move);
    ASSERT_TRUE(waveform->cursor().time());
    EXPECT_NEAR(*waveform->cursor().time(), 3, 0.02);
    EXPECT_FALSE(view->browser().previewLoading());
    QTest::mouseRelease(waveform, Qt::LeftButton, {}, QPoint(w / 4, 30));
    EXPECT_FALSE(waveform->cursor().time());
    ASSERT_TRUE(waitUntil([&] { return view->browser().previewPlaying(); }));
    EXPECT_NEAR(view->browser().previewPosition(), 1, 0.15);
    EXPECT_EQ(view->previewButton()->text(), "Pause preview");
    EXPECT_TRUE(view->stopButton()->isEnabled());
    EXPECT_TRUE(studio->sessions().empty()); // previewing opens no tab
    QTest::qWait(20);
    pictures::grab(*view, panel(), "browser-preview");

    // Editor playback stops the preview.
    open(steady(48000 * 5, 0.1f, 48000, 2));
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
    EXPECT_FALSE(view->browser().previewPlaying());
    EXPECT_EQ(view->browser().previewDuration(), 0);
    studio->stop();

    // The preview button stops the editor first; the stop request (a recording start) ends it.
    click("b.wav");
    inspected();
    QTest::mouseClick(view->previewButton(), Qt::LeftButton);
    EXPECT_EQ(view->previewButton()->text(), "Loading…");
    EXPECT_TRUE(view->stopButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return view->browser().previewDuration() > 0; }));
    AudioHardware::shared().postStopAuditions();
    EXPECT_EQ(view->browser().previewDuration(), 0);
    EXPECT_EQ(view->previewButton()->text(), "Preview audio");

    // Hiding the view stops the preview.
    QTest::mouseClick(view->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->browser().previewDuration() > 0; }));
    view->hide();
    EXPECT_EQ(view->browser().previewDuration(), 0);
}

TEST(BrowserOverview, PixelsOfPeaksAndCursor) {
    BrowserPreviewWaveform waveform;
    waveform.resize(400, 64);
    waveform.setPeaks({0.5f, 1.0f, 0.25f, 0.0f});
    waveform.setDuration(4);
    waveform.setPosition(2);
    const QImage image = pictures::grab(waveform, canvasColor(), "browser-overview");
    // Peak 0 at x = 50, half of h/2 − 4 = 14 either side of the middle: 18 ... 46.
    EXPECT_TRUE(pictures::near(image.pixelColor(50, 20), accent()));
    EXPECT_TRUE(pictures::near(image.pixelColor(50, 44), accent()));
    EXPECT_TRUE(pictures::near(image.pixelColor(50, 14), canvasColor()));
    // Peak 1 (full scale) reaches 4 from the edges.
    EXPECT_TRUE(pictures::near(image.pixelColor(150, 5), accent()));
    EXPECT_TRUE(pictures::near(image.pixelColor(150, 2), canvasColor()));
    // The orange cursor at half the width, over the full height.
    const QColor orange = systemColor(SystemColor::orange);
    EXPECT_TRUE(pictures::near(image.pixelColor(200, 1), orange, 40) ||
                pictures::near(image.pixelColor(199, 1), orange, 40));
    EXPECT_TRUE(pictures::near(image.pixelColor(200, 62), orange, 40) ||
                pictures::near(image.pixelColor(199, 62), orange, 40));
    // Picked times and the accessible steps.
    EXPECT_DOUBLE_EQ(waveform.pickedTime(100), 1);
    EXPECT_DOUBLE_EQ(waveform.pickedTime(-5), 0);
    EXPECT_DOUBLE_EQ(waveform.pickedTime(900), 4);
    std::vector<double> seeks;
    waveform.seek = [&](double t) { seeks.push_back(t); };
    waveform.increment();
    waveform.decrement();
    EXPECT_EQ(seeks, (std::vector<double>{4, 0}));
    // The same steps through the accessibility interface, which reads the position as a time.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&waveform);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Browser preview waveform");
    EXPECT_EQ(accessible->text(QAccessible::Value), "00:02.000");
    ASSERT_TRUE(accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(seeks.back(), 4);
    waveform.setPosition(1);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(seeks.back(), 0);
}

// Assistive technology reads the folder list as a table: its two column headers, then each row's
// name and kind, with the selected rows; the keys still move as in a list.
TEST_F(BrowserWindow, FolderListReadsAsATableWithColumnHeaders) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view->list());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Folder contents");
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->columnCount(), 2);
    EXPECT_EQ(cells->columnDescription(0), "Name");
    EXPECT_EQ(cells->columnDescription(1), "Type");
    QStringList headers;
    for (int i = 0; i < table->childCount(); ++i)
        if (QAccessibleInterface* child = table->child(i); child && child->role() == QAccessible::ColumnHeader)
            headers << child->text(QAccessible::Name);
    EXPECT_EQ(headers, QStringList({"Name", "Type"}));

    const std::vector<std::pair<QString, QString>> rows{
        {"Album", "Folder"}, {"a.wav", "WAV"}, {"b.wav", "WAV"}, {"c.wav", "WAV"}, {"song.brdlwk", "Project"}};
    ASSERT_EQ(cells->rowCount(), int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        SCOPED_TRACE(r);
        QAccessibleInterface* name = cells->cellAt(r, 0);
        QAccessibleInterface* kind = cells->cellAt(r, 1);
        ASSERT_TRUE(name && kind);
        EXPECT_EQ(name->role(), QAccessible::Cell);
        EXPECT_EQ(name->text(QAccessible::Name), rows[size_t(r)].first);
        EXPECT_EQ(kind->text(QAccessible::Name), rows[size_t(r)].second);
        ASSERT_TRUE(kind->tableCellInterface());
        QStringList kindHeaders;
        // The toolkit makes these header cells afresh for each call and keeps none of them.
        for (QAccessibleInterface* header : kind->tableCellInterface()->columnHeaderCells()) {
            kindHeaders << header->text(QAccessible::Name);
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
        }
        EXPECT_EQ(kindHeaders, QStringList({"Type"}));
    }

    // The kind is drawn at the row's trailing edge; the name takes the rest of the width.
    const QRect nameCell = view->list()->visualRect(view->list()->model()->index(1, 0));
    const QRect kindCell = view->list()->visualRect(view->list()->model()->index(1, 1));
    EXPECT_GT(kindCell.width(), 0);
    EXPECT_GT(nameCell.width(), 3 * kindCell.width());
    EXPECT_EQ(kindCell.right(), view->list()->viewport()->width() - 1);

    // A selected row keeps its tint, not the toolkit's solid highlight, so its symbol and kind show.
    click("a.wav");
    const QImage shown = view->list()->viewport()->grab().toImage();
    const QColor between = shown.pixelColor(shown.width() / 2, nameCell.center().y());
    EXPECT_NE(between.rgb(), canvasColor().rgb());
    EXPECT_GT(std::abs(between.green() - accent().green()) + std::abs(between.red() - accent().red()), 60)
        << between.name().toStdString();

    // The pointer over a row's name tints its kind cell too.
    QTest::mouseMove(view->list()->viewport(), centre("c.wav"));
    const QImage hovering = view->list()->viewport()->grab().toImage();
    const int kindX = kindCell.left() + 2;
    EXPECT_NE(hovering.pixelColor(kindX, centre("c.wav").y()).rgb(),
              hovering.pixelColor(kindX, centre("b.wav").y()).rgb());

    // Keys: Down selects the next whole row, Left and Right stay on it, End and Home go to the last
    // and first rows, Shift+Up extends; the table reads the selection back.
    click("a.wav");
    QWidget* keys = view->list();
    QTest::keyClick(keys, Qt::Key_Down);
    EXPECT_EQ(view->browser().selection(), QList<QUrl>{url(folder.file("b.wav"))});
    QTest::keyClick(keys, Qt::Key_Right);
    QTest::keyClick(keys, Qt::Key_Left);
    EXPECT_EQ(view->browser().selection(), QList<QUrl>{url(folder.file("b.wav"))});
    EXPECT_EQ(cells->selectedRows(), QList<int>{2});
    QTest::keyClick(keys, Qt::Key_End);
    EXPECT_EQ(view->browser().selection(), QList<QUrl>{url(folder.file("song.brdlwk"))});
    QTest::keyClick(keys, Qt::Key_Home);
    EXPECT_EQ(view->browser().selection(), QList<QUrl>{url(folder.file("Album"))});
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view->selectedInListOrder(), QList<QUrl>({url(folder.file("a.wav")), url(folder.file("b.wav"))}));
    EXPECT_EQ(cells->selectedRowCount(), 2);

    // A dragged row offers its file once, though the selection holds both of its cells.
    QAbstractItemModel* model = view->list()->model();
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(1, 0), model->index(1, 1), model->index(2, 0)}));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->urls(), QList<QUrl>({url(folder.file("a.wav")), url(folder.file("b.wav"))}));
}
