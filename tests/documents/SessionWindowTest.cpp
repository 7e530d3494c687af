// Saving and opening a session from the main window: the work runs in the background, so the event
// loop keeps answering and the window shows that it is busy; Cancel in the status line stops it. The
// saved file is read back by plistlib and by the program's own reader.
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <random>

namespace tq {
namespace {

using namespace testsupport;

// 20 s of stereo noise at 48 kHz: every sample a value of its own, some 60 MB as a session.
Session noiseDocument() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<Channel> channels;
    for (int c = 0; c < 2; ++c) {
        Samples samples(48000 * 20);
        for (float& sample : samples)
            sample = noise(random);
        channels.push_back(std::make_shared<const Samples>(std::move(samples)));
    }
    Session session;
    session.name = QStringLiteral("noise.wav");
    session.original = AudioClip(channels, 48000);
    session.clip = session.original;
    return session;
}

class SessionWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        window.studio->setRecents(recents);
        // Ticks of the event loop while the studio is busy: the window answers if they come. They
        // come often, as a session of this size is read in a few slices of the loop.
        QObject::connect(&ticker, &QTimer::timeout, [this] { ticks += window.studio->busy() ? 1 : 0; });
        ticker.start(1);
    }
    Studio& studio() { return *window.studio; }
    // The status line's Cancel, when the window shows it.
    QPushButton* cancelButton() {
        for (QPushButton* button : window.root->findChildren<QPushButton*>())
            if (button->accessibleName() == QLatin1String("Cancel") && button->isVisible()) return button;
        return nullptr;
    }
    bool idle() { return awaitIdle(studio(), std::chrono::seconds(120), std::chrono::milliseconds(10)); }

    windowtest::Window window{std::vector<Session>{noiseDocument()}};
    ScratchFolder folder;
    std::shared_ptr<RecentItems> recents = std::make_shared<RecentItems>();
    ScriptedDialogs dialogs;
    DialogsScope scope{dialogs};
    QTimer ticker;
    int ticks = 0;
};

TEST_F(SessionWindow, SavingWritesInTheBackgroundAndTheFileIsWhole) {
    const QString file = QString::fromStdString(folder.file("noise.brdlwk"));
    dialogs.saveAnswers.push_back(file);
    QStringList statuses;
    QObject::connect(&studio(), &Studio::statusChanged, [&] { statuses << studio().status(); });
    studio().saveProject();
    // The panel has closed and the save has only begun: the window shows it and answers.
    EXPECT_TRUE(studio().busy());
    EXPECT_TRUE(statuses.last().startsWith("Saving noise.brdlwk")) << statuses.last().toStdString();
    ASSERT_NE(cancelButton(), nullptr);
    EXPECT_TRUE(cancelButton()->isEnabled());
    // Document operations wait meanwhile.
    studio().setSelection(TimeRange{1, 2});
    studio().deleteSelection();
    ASSERT_TRUE(idle());
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(cancelButton(), nullptr);
    EXPECT_EQ(studio().status(), "Session saved, including original and edited audio.");
    EXPECT_TRUE(statuses.filter(QRegularExpression("^Saving noise.brdlwk · \\d+%$")).size() >= 1);
    EXPECT_EQ(recents->items().front(), (RecentEntry{file, true}));
    EXPECT_EQ(studio().clip().frames(), 48000 * 20);

    // Whole: plistlib reads it through, and so does the program's own reader, sample for sample.
    const auto report = runProcess({"/usr/bin/python3", "-c", R"(
import plistlib, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
print(p['name'], p['rate'], [len(c) for c in p['original']], [len(c) for c in p['edited']])
)",
                                    file.toStdString()});
    ASSERT_EQ(report.exitCode, 0) << report.error;
    EXPECT_EQ(report.output, "noise.wav 48000.0 [960000, 960000] [960000, 960000]\n");
    const Project read = Project::read(file.toStdString());
    ASSERT_EQ(read.edited.size(), 2u);
    EXPECT_EQ(*read.edited[1], studio().clip().channel(1));
    EXPECT_EQ(*read.original[0], studio().active().original.channel(0));
}

TEST_F(SessionWindow, OpeningAnswersAndCancelInTheWindowStopsIt) {
    const std::string file = folder.file("noise.brdlwk");
    {
        Project project;
        project.name = QStringLiteral("reopened");
        project.rate = 48000;
        project.original = project.edited = studio().clip().channels;
        project.write(file);
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));

    // Cancelled from the window: no tab, no recent entry, and the window usable again.
    studio().openProject(url);
    EXPECT_TRUE(studio().busy());
    ASSERT_NE(cancelButton(), nullptr);
    QTest::mouseClick(cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(idle());
    EXPECT_EQ(studio().sessions().size(), 1u);
    EXPECT_EQ(studio().status(), "Opening the session was cancelled.");
    EXPECT_TRUE(recents->items().empty());
    EXPECT_TRUE(window.root->isEnabled());

    // Left to finish, it opens as a new tab while the event loop turns.
    ticks = 0;
    studio().openProject(url);
    EXPECT_TRUE(studio().busy());
    EXPECT_EQ(studio().sessions().size(), 1u);
    ASSERT_TRUE(idle());
    EXPECT_GT(ticks, 0);
    ASSERT_EQ(studio().sessions().size(), 2u);
    EXPECT_EQ(studio().active().name, "reopened");
    EXPECT_EQ(studio().clip().channel(0), studio().sessions()[0].clip.channel(0));
    EXPECT_EQ(studio().status(), "Saved session and processing settings opened.");
}

// A cancelled save writes nothing: the file already there stays as it was, and no temporary file is
// left beside it.
TEST_F(SessionWindow, ACancelledSaveKeepsTheExistingFile) {
    writeFile(folder.file("keep.brdlwk"), "earlier");
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.file("keep.brdlwk")));
    studio().saveProject();
    ASSERT_TRUE(studio().canCancelBusy());
    studio().cancelBusy();
    ASSERT_TRUE(idle());
    EXPECT_EQ(studio().status(), "Saving the session was cancelled; nothing was written.");
    EXPECT_EQ(readFile(folder.file("keep.brdlwk")), "earlier");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.brdlwk"});
    // Nor is the temporary file still held open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string held = std::filesystem::read_symlink(entry.path(), error).string();
        EXPECT_EQ(held.find(folder.path()), std::string::npos) << held;
    }
    EXPECT_TRUE(recents->items().empty());
    EXPECT_FALSE(studio().canCancelBusy());
}

} // namespace
} // namespace tq
