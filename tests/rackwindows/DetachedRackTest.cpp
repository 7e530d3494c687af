// The floating rack window on a real Studio (offscreen): first show, every way it closes, showing it
// again where it was, a saved frame too small, "Dock rack", the transport, and the control
// surface's card or hint. Renders go to <build>/review.
#include "DetachedRackSupport.hpp"

#include "main/WaveView/WaveNSView.hpp"
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/rackwindows/views/DetachedEffectCard.hpp"
#include "main/rackwindows/views/DetachedRackChainList.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/rackwindows/views/DetachedRackView.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/UnifiedCommandBar.hpp"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>

using namespace tq;
using racktests::waitUntil;

namespace {

class DetachedRack : public racktests::RackViewFixture {
  protected:
    void SetUp() override {
        RackViewFixture::SetUp();
        applicationSettings().remove(QString::fromLatin1(DetachedRackController::autosaveName));
    }
    DetachedRackView* view() const {
        QWidget* window = studio->detachedRack().window();
        return window ? window->findChild<DetachedRackView*>() : nullptr;
    }
};

TEST_F(DetachedRack, FirstShowFloatsCentredAndEveryCloseDocksTheRack) {
    DetachedRackController& controller = studio->detachedRack();
    EXPECT_EQ(&studio->detachedRack(), &controller);
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_FALSE(studio->rackDetached());

    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(studio->rackDetached());
    EXPECT_EQ(window->size(), QSize(940, 720));
    EXPECT_EQ(window->minimumSize(), QSize(780, 640));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lorvane Brindlewick · Effects rack"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window->windowType(), Qt::Tool);
    const QPoint centre = window->screen()->availableGeometry().center();
    // Centred to the pixel (a frame of odd size rounds each way).
    EXPECT_LE((window->frameGeometry().center() - centre).manhattanLength(), 4);

    // The title bar's close: hidden, not gone, and docked; shown again where the user left it.
    window->setGeometry(40, 50, 860, 700);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(studio->rackDetached());
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(window->geometry(), QRect(40, 50, 860, 700));
    EXPECT_TRUE(studio->rackDetached());

    // The event monitor's Escape.
    QObject owner;
    EventMonitor::Routes routes;
    routes.owner = &owner;
    routes.mainWindow = [] { return nullptr; };
    EventMonitor monitor(routes, &ToolWindows::shared());
    qApp->installEventFilter(&monitor);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    qApp->removeEventFilter(&monitor);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(studio->rackDetached());

    // dock(), also when already docked.
    controller.show();
    controller.dock();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(studio->rackDetached());
    controller.dock();
    EXPECT_FALSE(studio->rackDetached());
}

TEST_F(DetachedRack, ASavedFrameComesBackAndATooSmallOneIsEnlarged) {
    struct Case {
        QRect saved;
        QSize expected;
    } cases[] = {
        // Within the test screen's 800 points, frame and all.
        {QRect(6, 40, 785, 700), QSize(785, 700)},
        {QRect(10, 40, 500, 400), QSize(780, 640)},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.saved.width());
        {
            // The frame a resize in an earlier run left.
            QWidget earlier(nullptr, Qt::Tool);
            earlier.setGeometry(each.saved);
            earlier.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&earlier));
            applicationSettings().setValue(QString::fromLatin1(DetachedRackController::autosaveName),
                                           earlier.saveGeometry());
        }
        auto fresh = std::make_unique<Studio>();
        fresh->timer()->stop();
        fresh->detachedRack().show();
        QWidget* window = fresh->detachedRack().window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->size(), each.expected);
        EXPECT_EQ(window->geometry().topLeft(), each.saved.topLeft());
    }
}

TEST_F(DetachedRack, DockRackShowsTheRightDockAndDocks) {
    WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.showRack = false; });
    studio->detachedRack().show();
    ASSERT_NE(view(), nullptr);
    QPushButton* dock = view()->dockButton();
    EXPECT_EQ(dock->text(), QStringLiteral("Dock rack"));
    QTest::mouseClick(dock, Qt::LeftButton);
    EXPECT_FALSE(studio->detachedRack().window()->isVisible());
    EXPECT_FALSE(studio->rackDetached());

    // The stored layout, read by an independent JSON reader.
    applicationSettings().sync();
    const QByteArray stored =
        applicationSettings().value(QString::fromLatin1(WorkspacePreferences::workspaceKey)).toByteArray();
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import json,sys; print(json.load(sys.stdin)['showRack'])")});
    ASSERT_TRUE(python.waitForStarted(10000));
    python.write(stored);
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("True")) << stored.toStdString();
}

TEST_F(DetachedRack, TransportFollowsTheFileTheJobAndTheLoop) {
    studio->detachedRack().show();
    DetachedRackTransport* transport = view()->transport();
    QPushButton* play = transport->playButton();
    QPushButton* stop = transport->stopButton();
    QPushButton* loop = transport->loopButton();
    EXPECT_EQ(play->width(), DetachedRackTransport::playWidth);
    EXPECT_EQ(loop->width(), DetachedRackTransport::loopWidth);

    struct Case {
        bool file;
        bool busy;
        bool usable;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.file << each.busy);
        if (each.file && !studio->hasFile()) open(tone());
        studio->setBusy(each.busy);
        settle();
        EXPECT_EQ(play->isEnabled(), each.usable);
        EXPECT_EQ(loop->isEnabled(), each.usable);
        EXPECT_TRUE(stop->isEnabled());
    }
    studio->setBusy(false);
    settle();
    EXPECT_EQ(play->text(), QStringLiteral("Play"));
    const QString before = loop->text();
    EXPECT_EQ(before, studio->loopLabel());
    QTest::mouseClick(loop, Qt::LeftButton);
    settle();
    EXPECT_NE(studio->loopLabel(), before);
    EXPECT_EQ(loop->text(), studio->loopLabel());
}

TEST_F(DetachedRack, StopMovesThePlayHeadToTheStartOfThePlaybackRange) {
    open(tone(2));
    studio->setSelection(TimeRange{0.5, 1.5});
    studio->setPlayhead(1.2);
    studio->detachedRack().show();
    ASSERT_FALSE(studio->playing());
    QTest::mouseClick(view()->transport()->stopButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(studio->playhead(), studio->playbackRange().lower);
    EXPECT_DOUBLE_EQ(studio->playhead(), 0.5);
}

TEST_F(DetachedRack, TheControlSurfaceShowsTheExpandedSlotsCardOrTheHint) {
    open(tone());
    const RackEffect eq(EffectKind::parametric), delay(EffectKind::delay);
    studio->setRack({eq, delay});
    studio->detachedRack().show();
    DetachedRackView* rack = view();
    // Without a registered maker the left column lists the chain.
    auto* chain = qobject_cast<DetachedRackChainList*>(rack->leftColumn());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->width(), DetachedRackView::leftColumnWidth);

    struct Case {
        const char* what;
        std::optional<Uuid> expanded;
        std::vector<RackEffect> rack;
        int index; // -1: the hint
    } cases[] = {
        {"none expanded", std::nullopt, {eq, delay}, -1},
        {"second slot", delay.id, {eq, delay}, 1},
        {"moved", delay.id, {delay, eq}, 0},
        {"removed", delay.id, {eq}, -1},
        {"never in the rack", RackEffect(EffectKind::chorus).id, {eq}, -1},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        studio->setRack(each.rack);
        studio->setExpandedEffect(each.expanded);
        settle();
        EXPECT_EQ(rack->hintLabel()->isVisibleTo(rack), each.index < 0);
        EXPECT_EQ(rack->hintLabel()->text(),
                  QStringLiteral("Select a slot in the chain to show its full controls."));
        if (each.index < 0) {
            EXPECT_EQ(rack->card(), nullptr);
            continue;
        }
        ASSERT_NE(rack->card(), nullptr);
        EXPECT_EQ(rack->card()->id(), *each.expanded);
        EXPECT_EQ(rack->card()->index(), each.index);
        EXPECT_EQ(chain->rows().size(), each.rack.size());
    }

    // A click on a row of the chain expands that slot.
    studio->setRack({eq, delay});
    studio->setExpandedEffect(std::nullopt);
    settle();
    ASSERT_EQ(chain->rows().size(), 2u);
    QTest::mouseClick(chain->rows()[0], Qt::LeftButton);
    settle();
    ASSERT_NE(rack->card(), nullptr);
    EXPECT_EQ(rack->card()->id(), eq.id);
    racktests::keep(*studio->detachedRack().window(), "detached-rack-eq");

    // Nothing is cut at the smallest size.
    studio->detachedRack().window()->resize(780, 640);
    settle();
    racktests::keep(*studio->detachedRack().window(), "detached-rack-minimum");
    EXPECT_GE(rack->dockButton()->geometry().right(), 0);
    EXPECT_LE(rack->dockButton()->mapTo(rack, QPoint(rack->dockButton()->width(), 0)).x(), rack->width());
}

TEST_F(DetachedRack, ARegisteredMakerFillsTheLeftColumn) {
    auto* made = new QLabel(QStringLiteral("Inspector"));
    DetachedRackView::leftColumnMaker() = [made](Studio&) -> QWidget* { return made; };
    studio->detachedRack().show();
    DetachedRackView::leftColumnMaker() = {};
    EXPECT_EQ(view()->leftColumn(), made);
    EXPECT_EQ(made->width(), DetachedRackView::leftColumnWidth);
}

TEST_F(DetachedRack, TheSidebarFloatsAndDocksItAndTheCommandBarDocksIt) {
    SidebarTools sidebar(*studio, WorkspacePreferences::shared(), WorkspaceTools::shared());
    QPushButton* undock = sidebar.button(QStringLiteral("Undock"));
    ASSERT_NE(undock, nullptr);
    ASSERT_TRUE(undock->isEnabled());
    studio->setInspectorTab(QStringLiteral("Fades"));
    QTest::mouseClick(undock, Qt::LeftButton);
    EXPECT_EQ(studio->inspectorTab(), QStringLiteral("Effects"));
    EXPECT_TRUE(studio->rackDetached());
    ASSERT_NE(studio->detachedRack().window(), nullptr);
    EXPECT_TRUE(studio->detachedRack().window()->isVisible());
    EXPECT_EQ(undock->text(), QStringLiteral("Dock"));
    QTest::mouseClick(undock, Qt::LeftButton);
    EXPECT_FALSE(studio->rackDetached());
    EXPECT_FALSE(studio->detachedRack().window()->isVisible());
    EXPECT_EQ(undock->text(), QStringLiteral("Undock"));

    // The command bar's right dock brings the rack back and closes the floating window with it.
    studio->detachedRack().show();
    UnifiedCommandBar bar(*studio);
    bar.resize(1400, bar.sizeHint().height());
    QAbstractButton* rightDock = nullptr;
    for (QAbstractButton* candidate :
         bar.arrangementWidget(bar.arrangement())->findChildren<QAbstractButton*>())
        if (candidate->accessibleName() == QStringLiteral("Right dock")) rightDock = candidate;
    ASSERT_NE(rightDock, nullptr);
    QTest::mouseClick(rightDock, Qt::LeftButton);
    EXPECT_FALSE(studio->rackDetached());
    EXPECT_FALSE(studio->detachedRack().window()->isVisible());
    EXPECT_EQ(WorkspacePreferences::shared().value().showRack, std::optional<bool>(true));
}

TEST_F(DetachedRack, TheWaveformsMenuFloatsTheRackOnItsEffectsPage) {
    open(tone());
    WaveNSView wave;
    wave.setStudio(studio.get());
    wave.resize(600, 200);
    std::unique_ptr<QMenu> menu(wave.menu());
    ASSERT_NE(menu, nullptr);
    QAction* floating = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Floating effects\u2026")) floating = action;
    ASSERT_NE(floating, nullptr);
    studio->setInspectorTab(QStringLiteral("Edit"));
    floating->trigger();
    EXPECT_EQ(studio->inspectorTab(), QStringLiteral("Effects"));
    EXPECT_TRUE(studio->rackDetached());
    ASSERT_NE(studio->detachedRack().window(), nullptr);
    EXPECT_TRUE(studio->detachedRack().window()->isVisible());
    studio->detachedRack().dock();
}

} // namespace
