// The quit guard on real documents: what counts as work, the refusals, and every way out (the
// Quit command, the main window's close, the last window).
#include "tests/app/menus/MenusFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/documents/Project.hpp"

#include <QLabel>

namespace {

using QuitGuard = MenusFixture;

const QString closeQuestion = QStringLiteral("Close Lorvane Brindlewick?");

TEST_F(QuitGuard, AsksOnlyWhenSomethingWouldBeLost) {
    tq::Studio& s = studio();
    tq::QuitGuard& guard = menus->guard();
    // Nothing open, then a freshly opened file: no question.
    EXPECT_TRUE(guard.confirmExit());
    load({wav("fresh.wav")});
    EXPECT_TRUE(guard.confirmExit());
    EXPECT_TRUE(dialogs.alerts.empty());

    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"one marker", [&] { s.addMarker(); }, [&] { s.setMarkersOf(s.active().id, {}); }},
        {"selection gain", [&] { s.setSelectionGainDB(-3); }, [&] { s.setSelectionGainDB(0); }},
        {"envelope point",
         [&] {
             s.setEnvelopePoints({{tq::Uuid::random(), 0.5, 1.5, std::nullopt}});
         },
         [&] { s.setEnvelopePoints({}); }},
        {"an edit",
         [&] {
             s.commit(QStringLiteral("Trim"), s.active().clip.trim(tq::TimeRange{0, 0.5}));
         },
         [&] { s.undo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        dialogs.alerts.clear();
        dialogs.alertAnswers = {0};
        EXPECT_FALSE(guard.confirmExit()); // "Keep Open"
        ASSERT_EQ(dialogs.alerts.size(), 1u);
        EXPECT_EQ(dialogs.alerts[0].message, closeQuestion);
        EXPECT_EQ(dialogs.alerts[0].buttons, QStringList({"Keep Open", "Quit"}));
        dialogs.alertAnswers = {1};
        EXPECT_TRUE(guard.confirmExit()); // "Quit"
        c.undo();
        dialogs.alerts.clear();
        EXPECT_TRUE(guard.confirmExit());
        EXPECT_TRUE(dialogs.alerts.empty());
    }
    // An envelope at unity within a millionth holds no work.
    s.setEnvelopePoints(
        {{tq::Uuid::random(), 0.0, 1.0000005, std::nullopt}, {tq::Uuid::random(), 1.0, 1.0, std::nullopt}});
    EXPECT_TRUE(guard.confirmExit());
    s.setEnvelopePoints({});
}

TEST_F(QuitGuard, EffectsInAnInactiveTabAsk) {
    tq::Studio& s = studio();
    load({wav("first.wav"), wav("second.wav")});
    ASSERT_TRUE(s.choose(0, true));
    s.preset(QStringLiteral("Clean voice"));
    ASSERT_FALSE(s.rack().empty());
    // The rack goes with the first tab; the second, active, has none.
    ASSERT_TRUE(s.choose(1, true));
    ASSERT_TRUE(s.rack().empty());
    dialogs.alertAnswers = {0};
    EXPECT_FALSE(menus->guard().confirmExit());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, closeQuestion);
}

TEST_F(QuitGuard, ALongSessionPastTheHistorysLimitsStillAsks) {
    tq::Studio& s = studio();
    load({wav("long.wav")});
    const int64_t opened = s.active().clip.frames();
    // More audio steps than the history keeps: its oldest are dropped.
    for (int k = 0; k < tq::EditHistory::maxAudioSteps + 3; ++k) {
        const tq::AudioClip& clip = s.active().clip;
        s.commit(QStringLiteral("Trim"), clip.trim(tq::TimeRange{0, clip.duration() * 0.95}));
    }
    while (s.canUndo())
        s.undo();
    // Everything undone that can be, yet the audio is not the file's.
    ASSERT_TRUE(s.active().history.empty());
    ASSERT_LT(s.active().clip.frames(), opened);
    EXPECT_TRUE(s.active().edited());
    EXPECT_TRUE(s.documentHoldsWork(s.active().id));

    dialogs.alertAnswers = {0};
    EXPECT_FALSE(menus->guard().confirmExit());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, closeQuestion);
    dialogs.alerts.clear();
    dialogs.alertAnswers = {0};
    s.closeTab(s.active().id, true);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Close long.wav?");
    EXPECT_EQ(s.sessions().size(), 1u);

    // Redone to the last edit and undone again within the kept steps: still not the file's audio.
    while (s.canRedo())
        s.redo();
    s.undo();
    EXPECT_TRUE(s.active().edited());
    // Undoing a short session back to the opened audio leaves nothing to ask about.
    load({wav("short.wav")});
    s.commit(QStringLiteral("Trim"), s.active().clip.trim(tq::TimeRange{0, 0.5}));
    s.undo();
    EXPECT_FALSE(s.active().edited());
    EXPECT_FALSE(s.documentHoldsWork(s.active().id));
}

// An opening may never end (a stalled file system): Quit gives it up instead of asking the user to
// wait. Its files never arrive, the window is free again, and a later load works as ever.
TEST_F(QuitGuard, QuitWhileOpeningGivesTheOpeningUp) {
    tq::Studio& s = studio();
    const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(wav("pending.wav")))};
    s.load(urls);
    // The read's answer is queued to this thread: the opening is pending until events run.
    ASSERT_TRUE(s.busy());
    action("quit")->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_FALSE(s.busy());
    QTest::qWait(1000); // time for the read's answer, which must change nothing
    EXPECT_TRUE(s.sessions().empty());
    EXPECT_EQ(s.status(), "Opening audio was cancelled.");
    load({wav("after.wav")});
    EXPECT_EQ(s.sessions().size(), 1u);

    // A session being opened is given up the same way; its answer, when it comes, changes nothing.
    const std::string session = scratch.file("pending.brdlwk");
    {
        tq::Project project;
        project.name = QStringLiteral("pending");
        project.rate = 48000;
        project.original = project.edited = s.clip().channels;
        project.write(session);
    }
    terminated = 0;
    s.openProject(QUrl::fromLocalFile(QString::fromStdString(session)));
    ASSERT_TRUE(s.busy());
    action("quit")->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_FALSE(s.busy());
    EXPECT_FALSE(s.canCancelBusy());
    QTest::qWait(1000);
    EXPECT_EQ(s.sessions().size(), 1u);
    EXPECT_EQ(s.status(), "Opening the session was cancelled.");

    // Only an opening is given up: other work still holds the quit.
    s.setBusy(true);
    EXPECT_FALSE(menus->guard().confirmExit());
    EXPECT_EQ(dialogs.alerts.size(), 1u);
    s.setBusy(false);
}

TEST_F(QuitGuard, BusyAndRecordingRefuse) {
    tq::Studio& s = studio();
    s.setBusy(true);
    EXPECT_FALSE(menus->guard().confirmExit());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "An operation is still running");
    EXPECT_EQ(dialogs.alerts[0].informative, "Wait for it to finish before closing Lorvane Brindlewick.");
    s.setBusy(false);

    // A take on the input device (the JACK server's capture ports).
    std::vector<QString> presented;
    auto previousDocked = tq::ToolWindows::shared().presentDocked;
    tq::ToolWindows::shared().presentDocked = [&](const QString& title, QWidget* content, int, int) {
        presented.push_back(title);
        delete content;
        return true;
    };
    tq::AudioRecorder& recorder = s.recorder();
    recorder.start();
    ASSERT_TRUE(waitUntil([&] { return recorder.recording() || !recorder.message().isEmpty(); }, 10000));
    ASSERT_TRUE(recorder.recording()) << recorder.message().toStdString();
    dialogs.alerts.clear();
    action("quit")->trigger();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(recorder.message(), "Stop and save your recording before quitting.");
    EXPECT_EQ(presented, std::vector<QString>{"Audio devices & recording"});
    dialogs.saveAnswers = {std::nullopt}; // the take's save panel: cancelled, kept for recovery
    recorder.stop();
    ASSERT_TRUE(waitUntil([&] { return !recorder.recording() && !recorder.pending() && !s.busy(); }));
    tq::ToolWindows::shared().presentDocked = previousDocked;
}

TEST_F(QuitGuard, EveryWayOutAsksAndKeepOpenKeepsThePeace) {
    tq::Studio& s = studio();
    load({wav("work.wav")});
    s.addMarker();

    // Quit: "Keep Open" keeps running, "Quit" ends once.
    dialogs.alertAnswers = {0};
    action("quit")->trigger();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(window()->isVisible());
    dialogs.alertAnswers = {1};
    action("quit")->trigger();
    EXPECT_EQ(terminated, 1);
}

TEST_F(QuitGuard, ClosingTheMainWindowAsksOnceAndToolWindowsKeepTheApplication) {
    tq::Studio& s = studio();
    load({wav("close.wav")});
    s.addMarker();

    // Refused: the window stays.
    dialogs.alertAnswers = {0};
    EXPECT_FALSE(window()->close());
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(dialogs.alerts.size(), 1u);

    // A tool window open: the main window goes, the application stays.
    QWidget* tool =
        tq::ToolWindows::shared().show(QStringLiteral("Guard probe"), new QLabel("probe"), 200, 100);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
    dialogs.alertAnswers = {1};
    EXPECT_TRUE(window()->close());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(terminated, 0);
    // The last window closing ends it without asking again (Qt tells of the last window only
    // inside the event loop).
    EXPECT_EQ(inEventLoop([&] { tool->close(); }), 0);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(dialogs.alerts.size(), 2u);
}

TEST_F(QuitGuard, LastWindowRefusedBringsTheEditorBack) {
    tq::Studio& s = studio();
    load({wav("back.wav")});
    // The main window closes with nothing to lose; then work appears in a tool window's time.
    QWidget* tool =
        tq::ToolWindows::shared().show(QStringLiteral("Guard probe 2"), new QLabel("probe"), 200, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
    EXPECT_TRUE(window()->close());
    s.addMarker();
    dialogs.alertAnswers = {0};
    EXPECT_EQ(inEventLoop([&] { tool->close(); }, 1500), 1); // no end: the loop runs out
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(terminated, 0);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, closeQuestion);
}

} // namespace
