// The transport and the playback ruler of the real main window playing on the JACK server of the
// test run: the play button and Space start and pause, the readout follows the moving play head,
// a ruler click plays from the clicked time, and a click at its right edge from the last sample.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/views/EditorArea.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/app/views/TransportBar.hpp"

#include <QPushButton>

namespace tq {
namespace {

using windowtest::waitUntil;
using windowtest::Window;

// The window with the studio's 1/30 s tick running, as the application has it.
struct PlayingWindow : Window {
    PlayingWindow() { studio->timer()->start(); }
    TransportBar* bar() const { return root->transport(); }
    PlaybackRuler* ruler() const { return root->editorArea()->ruler(); }
    // Waits until a start has settled, and says whether it plays.
    bool started() {
        EXPECT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
        EXPECT_TRUE(studio->playing()) << studio->status().toStdString();
        return studio->playing();
    }
};

TEST(TransportOnJack, PlayMovesTheReadoutWithThePlayHeadAndPausePausesIt) {
    PlayingWindow w;
    EXPECT_EQ(w.bar()->readout()->timeText(), "00:00.000");
    QTest::mouseClick(w.bar()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(w.started());
    // The readout moves forward with the play head, tick after tick.
    ASSERT_TRUE(waitUntil([&] { return w.studio->playhead() > 0.2; }));
    const QString early = w.bar()->readout()->timeText();
    ASSERT_TRUE(waitUntil([&] { return w.studio->playhead() > 0.5; }));
    const QString later = w.bar()->readout()->timeText();
    EXPECT_LT(early, later);
    EXPECT_EQ(later.left(6), "00:00.");
    EXPECT_EQ(w.bar()->readout()->timeText(), RootSizing::timeString(w.studio->playhead()));

    QTest::mouseClick(w.bar()->playButton(), Qt::LeftButton);
    EXPECT_FALSE(w.studio->playing());
    const double paused = w.studio->playhead();
    EXPECT_GT(paused, 0.5);
    QTest::qWait(200);
    EXPECT_EQ(w.studio->playhead(), paused);
    EXPECT_EQ(w.bar()->readout()->timeText(), RootSizing::timeString(paused));
}

TEST(TransportOnJack, SpaceOutsideTextFieldsPlaysAndPauses) {
    PlayingWindow w;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.root->transport()->setFocus();
    // The shortcut clicks the button as a user would see it, a moment later.
    QTest::keyClick(&w.window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return w.studio->playing(); })) << w.studio->status().toStdString();
    QTest::keyClick(&w.window, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return !w.studio->playing(); }));
}

TEST(TransportOnJack, ARulerClickPlaysFromTheClickedTimeAndTheRightEdgeFromTheLastSample) {
    PlayingWindow w;
    PlaybackRuler* ruler = w.ruler();
    const int middle = ruler->width() / 2;
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(middle, 15));
    const double from = std::round(ruler->timeAt(middle) * 48000) / 48000;
    EXPECT_NEAR(w.studio->playhead(), from, 1e-9);
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(waitUntil([&] { return w.studio->playhead() > from + 0.2; }));
    EXPECT_EQ(w.bar()->readout()->timeText().left(4), "00:0");
    EXPECT_GT(w.bar()->readout()->timeText(), RootSizing::timeString(from));

    // A selection that the clicked time lies after is cleared; the right edge is the last sample,
    // and playback from there ends by itself.
    w.studio->setSelection(TimeRange{1, 2});
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->width(), 15));
    EXPECT_FALSE(w.studio->selection());
    EXPECT_DOUBLE_EQ(w.studio->playhead(), 479999 / 48000.0);
    EXPECT_TRUE(waitUntil([&] { return !w.studio->playing() && !w.studio->busy(); }));
    EXPECT_LE(w.studio->playhead(), 10.0);
}

} // namespace
} // namespace tq
