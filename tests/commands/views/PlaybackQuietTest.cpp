// Ten seconds of playback on the sound server make no widget of the palette, the command workspace
// or the consoles: the play head is published apart from the studio's changes, which alone rebuild
// them.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/commands/views/CommandWorkspace.hpp"
#include "main/commands/views/QuickActionsView.hpp"
#include "main/commands/views/WorkflowConsole.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QChildEvent>
#include <QElapsedTimer>

namespace {

// Counts widgets added under any of the watched views.
class ChildCounter : public QObject {
  public:
    std::vector<QPointer<QWidget>> watched;
    int added = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            if (auto* parent = qobject_cast<QWidget*>(object))
                for (const QPointer<QWidget>& view : watched)
                    if (view && (view == parent || view->isAncestorOf(parent))) ++added;
        return false;
    }
};

using PlaybackQuiet = MenusFixture;

TEST_F(PlaybackQuiet, TenSecondsOfPlaybackMakeNoCommandWidget) {
    load({wav("long.wav", 14.0)});
    if (!tq::WorkspacePreferences::shared().value().libraries)
        tq::WorkspacePreferences::shared().update([](tq::WorkspaceLayout& l) { l.libraries = true; });
    ChildCounter counter;
    for (const char* tab : {"Edit", "Repair", "Timing", "Files", "Commands"}) {
        tq::WorkspaceTools::shared().setTab(QString::fromLatin1(tab));
        QCoreApplication::processEvents();
    }
    for (auto* view : window()->findChildren<tq::WorkflowConsole*>())
        counter.watched.push_back(view);
    auto* workspace = window()->findChild<tq::CommandWorkspace*>();
    ASSERT_TRUE(workspace);
    counter.watched.push_back(workspace);
    studio().setQuickActionsVisible(true);
    QCoreApplication::processEvents();
    tq::QuickActionsView* palette = tq::QuickActionsView::shown(window());
    ASSERT_TRUE(palette);
    counter.watched.push_back(palette);
    QCoreApplication::processEvents();

    studio().setListeningVolume(0);
    studio().togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio().playing() || !studio().busy(); }));
    ASSERT_TRUE(studio().playing()) << studio().status().toStdString();
    QCoreApplication::processEvents();
    const int workspaceBuilds = workspace->rebuildCount();
    const int paletteBuilds = palette->rebuildCount();
    const double start = studio().playhead();
    qApp->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000)
        QTest::qWait(20);
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(studio().playing());
    EXPECT_GT(studio().playhead(), start + 5);
    EXPECT_EQ(counter.added, 0);
    EXPECT_EQ(workspace->rebuildCount(), workspaceBuilds);
    EXPECT_EQ(palette->rebuildCount(), paletteBuilds);
    studio().stop();
    studio().setQuickActionsVisible(false);
    QCoreApplication::processEvents();
}

} // namespace
