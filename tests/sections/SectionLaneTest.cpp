// The section lane in the real editor area of the real main window, over a real Studio with a
// generated 10-second stereo document, driven with mouse events on the offscreen platform; every
// edit is awaited on the event loop until it has rendered and committed.
#include "main/sections/views/SectionLane.hpp"
#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/app/views/EditorArea.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/sections/SectionDragState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace tq {
namespace {

using windowtest::waitUntil;

class SectionLaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<windowtest::Window>(
            std::vector<Session>{windowtest::stereoDocument("Take 1.wav", 480000)});
        editor = window->root->findChild<EditorArea*>();
        ASSERT_NE(editor, nullptr);
        lane = editor->sectionLane();
        ASSERT_NE(lane, nullptr);
    }
    void TearDown() override { window.reset(); }

    Studio& studio() { return *window->studio; }
    SectionRow& row() { return *lane->row(); }
    size_t steps() { return studio().active().history.size(); }
    QString lastStep() { return steps() ? studio().active().history.back().label : QString(); }
    // Waits until a render has committed (or nothing is running).
    bool settled(size_t count) {
        return waitUntil([&] { return !studio().busy() && steps() >= count; }, 20) && !studio().busy();
    }
    void enable() {
        QTest::mouseClick(lane->button("Enable editable sections"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return studio().active().sections.has_value(); }));
        QCoreApplication::processEvents();
    }
    void split(double seconds) {
        const size_t before = steps();
        studio().setPlayhead(seconds);
        QTest::mouseClick(lane->button("Split"), Qt::LeftButton);
        ASSERT_TRUE(settled(before + 1));
    }
    QPointF blockPoint(size_t index, double fromLeft) {
        const QRectF block = row().blocks().at(index);
        // Whole points, as the pointer's events carry them.
        return {std::round(block.left() + fromLeft), std::round(block.center().y())};
    }
    void press(QPointF at) { QTest::mousePress(&row(), Qt::LeftButton, {}, at.toPoint()); }
    void moveTo(QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, row().mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&row(), &event);
    }
    void release(QPointF at) { QTest::mouseRelease(&row(), Qt::LeftButton, {}, at.toPoint()); }
    void drag(QPointF from, double dx) {
        press(from);
        moveTo(from + QPointF(dx / 2, 0));
        moveTo(from + QPointF(dx, 0));
        release(from + QPointF(dx, 0));
    }
    bool idle() {
        const SectionDragState& state = studio().sectionDrag();
        return !state.dragged() && state.dragDelta() == 0 && state.trimLabel().isEmpty();
    }

    std::unique_ptr<windowtest::Window> window;
    EditorArea* editor = nullptr;
    SectionLane* lane = nullptr;
};

TEST_F(SectionLaneTest, EnablingShowsOneBlockSpanningTheLaneAndTheCommands) {
    EXPECT_TRUE(lane->button("Enable editable sections")->isVisible());
    for (const char* title : {"Split", "Duplicate", "Remove"})
        EXPECT_FALSE(lane->button(title)->isVisible()) << title;
    EXPECT_FALSE(row().isVisible());
    enable();
    EXPECT_FALSE(lane->button("Enable editable sections")->isVisible());
    for (const char* title : {"Split", "Duplicate", "Remove"})
        EXPECT_TRUE(lane->button(title)->isVisible()) << title;
    EXPECT_TRUE(lane->autoCrossfade()->isVisible());
    EXPECT_TRUE(lane->autoCrossfade()->isChecked());
    EXPECT_EQ(lane->crossfadeButton()->text(), "5 ms");
    ASSERT_TRUE(row().isVisible());
    const std::vector<QRectF> blocks = row().blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].left(), 0);
    EXPECT_DOUBLE_EQ(blocks[0].width(), row().width() - 42.0);
    EXPECT_DOUBLE_EQ(row().axis().width, row().width() - 42.0);
    studio().setMode("Spectral");
    EXPECT_DOUBLE_EQ(row().blocks()[0].width(), row().width());
}

TEST_F(SectionLaneTest, HeaderFollowsTheSelectionTheSectionCountAndTheChannel) {
    enable();
    // One section, even selected: nothing to remove.
    ASSERT_TRUE(studio().selectedSection());
    EXPECT_FALSE(lane->button("Remove")->isEnabled());
    EXPECT_TRUE(lane->button("Duplicate")->isEnabled());
    EXPECT_TRUE(lane->button("Settings…")->isVisible());
    split(5);
    EXPECT_TRUE(lane->button("Remove")->isEnabled());
    studio().setSelectedSection(std::nullopt);
    EXPECT_FALSE(lane->button("Duplicate")->isEnabled());
    EXPECT_FALSE(lane->button("Remove")->isEnabled());
    EXPECT_FALSE(lane->button("Settings…")->isVisible());
    // A single channel disables the whole lane, blocks still drawn; clearing it enables it again.
    studio().setSelectedChannel(1);
    EXPECT_FALSE(lane->isEnabled());
    EXPECT_FALSE(row().isEnabled());
    EXPECT_EQ(row().blocks().size(), 2u);
    const size_t before = steps();
    drag(blockPoint(0, 40), 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(studio().busy());
    studio().setSelectedChannel(std::nullopt);
    EXPECT_TRUE(lane->isEnabled());
}

TEST_F(SectionLaneTest, ABlockMovesFromFivePointsAndADropInPlaceIsStillAMove) {
    enable();
    split(5);
    const size_t before = steps();
    const Uuid second = studio().active().sections->sections[1].id;
    // Four points: a click, which chooses the section and edits nothing.
    drag(blockPoint(1, 60), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(studio().selectedSection(), second);
    EXPECT_TRUE(idle());
    // Five points: a move.
    drag(blockPoint(1, 60), 5);
    EXPECT_TRUE(idle()); // at release, before the render
    ASSERT_TRUE(settled(before + 1));
    EXPECT_EQ(lastStep(), "Move section");
    // Out and back: dropped where it started, still one "Move section".
    const QPointF at = blockPoint(1, 60);
    const double left = row().blocks()[1].left();
    press(at);
    moveTo(at + QPointF(30, 0));
    EXPECT_EQ(studio().sectionDrag().dragged(), studio().active().sections->sections[1].id);
    EXPECT_DOUBLE_EQ(studio().sectionDrag().dragDelta(), 30);
    EXPECT_DOUBLE_EQ(row().blocks()[1].left(), left + 30);
    moveTo(at);
    release(at);
    EXPECT_TRUE(idle());
    ASSERT_TRUE(settled(before + 2));
    EXPECT_EQ(lastStep(), "Move section");
}

TEST_F(SectionLaneTest, AHandleDragShowsTheTrimWhileHeldAndTrimsOnReleaseWithoutMoving) {
    enable();
    const size_t before = steps();
    const Uuid id = studio().active().sections->sections[0].id;
    const QPointF at = blockPoint(0, 4);
    const double width = row().axis().width;
    press(at);
    moveTo(at + QPointF(20, 0));
    moveTo(at + QPointF(40, 0));
    const double seconds = 10.0 * 40 / width;
    EXPECT_EQ(lane->trimText()->text(), QString::asprintf("%+.3f s", seconds));
    EXPECT_TRUE(lane->trimText()->isVisible());
    EXPECT_FALSE(studio().sectionDrag().dragged());
    EXPECT_DOUBLE_EQ(row().blocks()[0].left(), 0);
    release(at + QPointF(40, 0));
    EXPECT_TRUE(idle());
    EXPECT_FALSE(lane->trimText()->isVisible());
    ASSERT_TRUE(settled(before + 1));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Trim section");
    const AudioSection& section = studio().active().sections->sections[0];
    EXPECT_EQ(section.id, id);
    EXPECT_EQ(section.lower, std::llround(48000 * seconds));
    EXPECT_DOUBLE_EQ(row().blocks()[0].left(), 0);
}

TEST_F(SectionLaneTest, AGestureEndedWithoutAReleaseEditsNothing) {
    enable();
    split(5);
    const size_t before = steps();
    struct Ending {
        const char* name;
        std::function<void()> end;
    };
    const std::vector<Ending> endings{
        {"lost grab",
         [&] {
             QEvent lost(QEvent::UngrabMouse);
             QCoreApplication::sendEvent(&row(), &lost);
         }},
        {"escape", [&] { QTest::keyClick(&row(), Qt::Key_Escape); }},
        {"row hidden", [&] { row().hide(); }},
        {"document switched", [&] { emit studio().currentChanged(); }},
    };
    for (const Ending& ending : endings) {
        for (double fromLeft : {4.0, 60.0}) { // a handle, then the body
            const QPointF at = blockPoint(1, fromLeft);
            row().setFocus();
            press(at);
            moveTo(at + QPointF(30, 0));
            EXPECT_FALSE(idle()) << ending.name;
            ending.end();
            EXPECT_TRUE(idle()) << ending.name;
            EXPECT_FALSE(row().gestureActive()) << ending.name;
            release(at + QPointF(30, 0));
            row().show();
            QCoreApplication::processEvents();
            EXPECT_FALSE(studio().busy()) << ending.name;
            EXPECT_EQ(steps(), before) << ending.name;
        }
    }
}

TEST_F(SectionLaneTest, TheCrossfadeMenuMarksTheShapeAndEveryChoiceIsAnEdit) {
    enable();
    EXPECT_EQ(lane->crossfadeTitles(), (QStringList{"0 ms", "2 ms", "5 ms", "10 ms", "20 ms", "50 ms",
                                                    "100 ms", "250 ms", "Equal power", "✓ Linear"}));
    const size_t before = steps();
    QAction* equalPower = nullptr;
    for (QAction* item : lane->crossfadeMenu()->actions())
        if (item->text() == "Equal power") equalPower = item;
    ASSERT_NE(equalPower, nullptr);
    equalPower->trigger();
    ASSERT_TRUE(settled(before + 1));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Crossfade shape");
    EXPECT_TRUE(studio().active().sections->equalPower);
    EXPECT_EQ(lane->crossfadeTitles().mid(8), (QStringList{"✓ Equal power", "Linear"}));
    // The length already in force is an edit too.
    lane->crossfadeMenu()->actions()[2]->trigger();
    ASSERT_TRUE(settled(before + 2));
    EXPECT_EQ(lastStep(), "Crossfade duration");
}

TEST_F(SectionLaneTest, ABlocksLeftEdgeLiesOverTheWaveformAtItsStart) {
    enable();
    split(5);
    for (const TimeRange viewport : {TimeRange{0, 1}, TimeRange{0.25, 0.75}}) {
        studio().setViewport(viewport);
        QCoreApplication::processEvents();
        WaveNSView* canvas = editor->surface()->canvas()->canvas();
        const double start = double(studio().active().sections->placements()[1].start) / 48000;
        const double waveX = canvas->mapTo(window->root, QPointF(canvas->waveGeometry().x(start), 0)).x();
        const double laneX = row().mapTo(window->root, QPointF(row().blocks()[1].left(), 0)).x();
        EXPECT_NEAR(laneX, waveX, 0.5) << viewport.lower;
    }
}

// Three sections, the last moved to the front so it begins with a crossfade; one selected; an edge
// held mid-trim. Saved for review, with the selected fill, the "×" and a handle sampled.
TEST_F(SectionLaneTest, RendersThreeSectionsDuringATrim) {
    enable();
    split(10.0 / 3);
    split(20.0 / 3);
    const size_t before = steps();
    const Uuid last = studio().active().sections->sections[2].id;
    studio().moveSection(last, 0);
    ASSERT_TRUE(settled(before + 1));
    const std::vector<SectionPlacement> placements = studio().active().sections->placements();
    ASSERT_EQ(placements.size(), 3u);
    ASSERT_GT(placements[1].overlap, 0);
    studio().chooseSection(placements[0].section.id);
    QCoreApplication::processEvents();
    const QPointF at = blockPoint(2, row().blocks()[2].width() - 4);
    press(at);
    moveTo(at + QPointF(-12, 0));
    moveTo(at + QPointF(-24, 0));
    ASSERT_TRUE(lane->trimText()->isVisible());
    QDir().mkpath(QString::fromStdString(testsupport::reviewDir()));
    ASSERT_TRUE(editor->editorBox()->grab().save(QString::fromStdString(testsupport::reviewDir()) +
                                                 "/section-lane.png"));
    const QImage image = row().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = row().grab().devicePixelRatio();
    auto pixel = [&](QPointF p) { return QColor(image.pixel((p * ratio).toPoint())); };
    const std::vector<QRectF> blocks = row().blocks();
    // The selected block's fill is far more accent than an unselected one's.
    const QColor chosen = pixel(QPointF(blocks[0].left() + 20, 3));
    const QColor other = pixel(QPointF(blocks[2].left() + 20, 3));
    EXPECT_GT(chosen.green(), other.green() + 25);
    EXPECT_GT(chosen.green(), chosen.red() + 20);
    // The orange "×" 12 points in from the crossfaded block's left edge.
    bool orange = false;
    for (double x = blocks[1].left() + 12; x < blocks[1].left() + 22; x += 0.5)
        for (double y = 8; y < 20; y += 0.5) {
            const QColor c = pixel(QPointF(x, y));
            orange = orange || (c.red() > 180 && c.green() > 90 && c.green() < 190 && c.blue() < 90);
        }
    EXPECT_TRUE(orange);
    // A handle is darker than the body beside it.
    const QColor handle = pixel(QPointF(blocks[2].left() + 2, 3));
    const QColor body = pixel(QPointF(blocks[2].left() + 20, 3));
    EXPECT_LT(handle.lightness(), body.lightness());
    release(at + QPointF(-24, 0));
    ASSERT_TRUE(settled(before + 2));
    EXPECT_EQ(lastStep(), "Trim section");
}

} // namespace
} // namespace tq
