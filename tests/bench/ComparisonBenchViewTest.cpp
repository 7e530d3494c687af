// The compare bench tool on a real Studio, offscreen: its rows follow the bench and the document,
// its controls call the bench, it stops the audition when it leaves, its two layouts, and the
// ways in from the window (command bar, shortcut, quick action). Builds are stepped by hand.
#include "main/bench/views/ComparisonBenchView.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BusySpinner.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "main/workspace/views/UnifiedCommandBar.hpp"
#include "tests/bench/SteppedBenchExecutor.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <set>

using namespace tq;
using racktest::tones;

namespace {

class BenchView : public racktest::RackFixture {
  protected:
    void SetUp() override {
        RackFixture::SetUp();
        installComparisonBenchView();
        studio->setRecents(std::make_shared<RecentItems>(nullptr));
        bench = &studio->comparisonBench();
        // No device: nothing here listens; the audition's player stays unattached.
        bench->resolveDevice = [] {};
        bench->openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
        stepper = std::make_shared<benchtest::SteppedExecutor>();
        bench->setExecutor(stepper);
        bench->renderCall = [](const AudioClip& passage, const std::vector<RackEffect>&, const RackUnits&) {
            return passage;
        };
    }
    void TearDown() override {
        view.reset();
        RackFixture::TearDown();
    }
    // A snapshot of a one-effect rack, captured through the view's button.
    void capture(const QString& name) {
        studio->setRack({RackEffect(EffectKind::delay)});
        studio->setRackName(name);
        QTest::mouseClick(view->captureButton(), Qt::LeftButton);
    }
    void build() {
        QTest::mouseClick(view->buildButton(), Qt::LeftButton);
        stepper->drain();
    }
    // The view shown as the dock shows it (compact) or as a window does.
    void show(bool compact, QSize size) {
        view->setParent(nullptr); // out of an earlier host before that goes
        host = std::make_unique<QWidget>();
        setCompactTool(host.get(), compact);
        view->setParent(host.get());
        host->resize(size);
        view->resize(size);
        host->show();
        // Twice: the scroll area settles its bars on the layout pass the first round posts.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList captions() const {
        QStringList texts;
        for (int i = 0; i < int(view->auditionButtons().size()); ++i)
            texts << view->caption(i);
        return texts;
    }
    QStringList letters() const {
        QStringList texts;
        for (const auto& entry : view->auditionButtons())
            texts << entry.letter->text();
        return texts;
    }
    const EmbeddedToolState::Item* docked() const {
        for (const auto& [tab, item] : EmbeddedToolState::shared().items())
            if (item.title == QLatin1String("Compare Bench")) return &item;
        return nullptr;
    }

    ComparisonBench* bench = nullptr;
    std::shared_ptr<benchtest::SteppedExecutor> stepper;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ComparisonBenchView> view;
};

TEST_F(BenchView, OpensInTheDockOnlyWithAFileAndKeepsTheBenchAcrossViews) {
    studio->showComparisonBench();
    EXPECT_EQ(docked(), nullptr);
    open(tones(2, 48000), "A.wav");
    studio->showComparisonBench();
    const EmbeddedToolState::Item* item = docked();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->width, 860);
    EXPECT_EQ(item->height, 600);
    // The factory makes a fresh view each time, over the one bench.
    std::unique_ptr<QWidget> first(item->view());
    std::unique_ptr<QWidget> second(item->view());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(studio->comparisonController(), bench);
}

TEST_F(BenchView, SnapshotsBuildBlindAndStaleRendersAsOneSequence) {
    open(tones(3, 48000), "A.wav");
    view = std::make_unique<ComparisonBenchView>(*studio, *bench);
    EXPECT_EQ(view->countLabel()->text(), "0/4 snapshots");
    EXPECT_FALSE(view->buildButton()->isEnabled());
    EXPECT_FALSE(view->shuffleButton()->isEnabled());
    EXPECT_FALSE(view->revealButton()->isEnabled());
    EXPECT_EQ(view->documentLabel()->text(), "A.wav");

    for (const char* name : {"Warm", "Bright", "Loud", "Spare"})
        capture(QString::fromLatin1(name));
    EXPECT_EQ(view->countLabel()->text(), "4/4 snapshots");
    EXPECT_FALSE(view->captureButton()->isEnabled());
    ASSERT_EQ(view->snapshotRows().size(), 4u);
    EXPECT_EQ(view->snapshotRows()[2].effects->text(), "1 effects");

    // The trash button removes its snapshot and Capture comes back.
    QTest::mouseClick(view->snapshotRows()[3].remove, Qt::LeftButton);
    ASSERT_EQ(studio->active().bench.size(), 3u);
    ASSERT_EQ(view->snapshotRows().size(), 3u);
    EXPECT_TRUE(view->captureButton()->isEnabled());

    // A build in progress: rows, Capture and Build disabled, the spinner and Cancel shown; after
    // Cancel the spinner stays until the render that runs has ended.
    QTest::mouseClick(view->buildButton(), Qt::LeftButton);
    EXPECT_TRUE(stepper->deliver());
    EXPECT_TRUE(studio->busy());
    for (const auto& row : view->snapshotRows())
        EXPECT_FALSE(row.row->isEnabled());
    EXPECT_FALSE(view->captureButton()->isEnabled());
    EXPECT_FALSE(view->buildButton()->isEnabled());
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->cancelButton()->isVisibleTo(view.get()));
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(view->spinner()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->buildButton()->isEnabled());
    stepper->drain();
    EXPECT_FALSE(view->spinner()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->cancelButton()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->auditionButtons().empty());
    EXPECT_EQ(view->statusLabel()->text(), bench->message());

    // A whole build: A is the dry audio, B to D the snapshots by name.
    build();
    ASSERT_EQ(view->auditionButtons().size(), 4u);
    EXPECT_EQ(letters(), QStringList({"A", "B", "C", "D"}));
    QStringList names = {"Dry edited audio"};
    for (const BenchSnapshot& snapshot : studio->active().bench)
        names << snapshot.name;
    EXPECT_EQ(names[1], "Version 1 · Warm");
    EXPECT_EQ(captions(), names);
    EXPECT_TRUE(view->shuffleButton()->isEnabled());

    // Blind: the letters stay, every name is hidden, the buttons follow the shuffled order.
    QTest::mouseClick(view->shuffleButton(), Qt::LeftButton);
    EXPECT_TRUE(bench->blind());
    EXPECT_EQ(letters(), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(captions(), QStringList(4, "Hidden identity"));
    ASSERT_EQ(view->auditionButtons().size(), bench->order().size());
    for (size_t i = 0; i < bench->order().size(); ++i)
        EXPECT_EQ(view->auditionButtons()[i].render, bench->order()[i]);
    EXPECT_TRUE(view->revealButton()->isEnabled());
    QTest::mouseClick(view->revealButton(), Qt::LeftButton);
    EXPECT_FALSE(bench->blind());
    for (size_t i = 0; i < bench->order().size(); ++i) {
        const auto render = std::find_if(bench->renders().begin(), bench->renders().end(),
                                         [&](const BenchRender& r) { return r.id == bench->order()[i]; });
        ASSERT_NE(render, bench->renders().end());
        EXPECT_EQ(view->caption(int(i)), render->snapshot ? render->snapshot->name : "Dry edited audio");
    }

    // A button auditions its render and is the prominent one.
    QTest::mouseClick(view->auditionButtons()[1].button, Qt::LeftButton);
    EXPECT_EQ(bench->selected(), view->auditionButtons()[1].render);
    EXPECT_TRUE(view->auditionButtons()[1].button->property("prominent").toBool());
    EXPECT_FALSE(view->auditionButtons()[0].button->property("prominent").toBool());

    // The controls write the bench; changes of these and of the message rebuild no row.
    std::vector<QWidget*> widgets;
    for (const auto& row : view->snapshotRows())
        widgets.push_back(row.row);
    for (const auto& entry : view->auditionButtons())
        widgets.push_back(entry.button);
    view->passagePicker()->setCurrentIndex(view->passagePicker()->findData(20));
    emit view->passagePicker()->activated(view->passagePicker()->currentIndex());
    EXPECT_EQ(bench->seconds(), 20);
    QTest::mouseClick(view->matchToggle(), Qt::LeftButton, {}, QPoint(5, view->matchToggle()->height() / 2));
    EXPECT_FALSE(bench->matched());
    view->monitorSlider()->setValue(250);
    EXPECT_DOUBLE_EQ(bench->monitor(), 0.25);
    bench->setMonitor(0.5);
    EXPECT_EQ(view->monitorSlider()->value(), 500);
    // Restoring changes the rack and the message, not the snapshots or the renders.
    QTest::mouseClick(view->snapshotRows()[0].restore, Qt::LeftButton);
    EXPECT_TRUE(bench->message().startsWith("Restored Version 1 · Warm"));
    EXPECT_EQ(view->statusLabel()->text(), bench->message());
    std::vector<QWidget*> after;
    for (const auto& row : view->snapshotRows())
        after.push_back(row.row);
    for (const auto& entry : view->auditionButtons())
        after.push_back(entry.button);
    EXPECT_EQ(after, widgets);

    // A document switch empties the audition row, and switching back does not restore it.
    open(tones(2, 48000), "B.wav");
    EXPECT_TRUE(view->auditionButtons().empty());
    EXPECT_EQ(view->documentLabel()->text(), "B.wav");
    EXPECT_TRUE(view->snapshotRows().empty());
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_TRUE(view->auditionButtons().empty());
    EXPECT_EQ(view->snapshotRows().size(), 3u);

    // So does an edit.
    build();
    ASSERT_EQ(view->auditionButtons().size(), 4u);
    studio->setRevision(studio->revision() + 1);
    EXPECT_TRUE(view->auditionButtons().empty());
}

TEST_F(BenchView, RestoreIsOneStepThatUndoTakesBack) {
    open(tones(2, 48000), "A.wav");
    view = std::make_unique<ComparisonBenchView>(*studio, *bench);
    studio->setRack({RackEffect(EffectKind::delay), RackEffect(EffectKind::limiter)});
    studio->setRackName(QStringLiteral("Kept"));
    QTest::mouseClick(view->captureButton(), Qt::LeftButton);
    studio->setRack({RackEffect(EffectKind::compressor)});
    const std::vector<RackEffect> before = studio->rack();
    ASSERT_EQ(view->snapshotRows().size(), 1u);
    QTest::mouseClick(view->snapshotRows()[0].restore, Qt::LeftButton);
    ASSERT_EQ(studio->rack().size(), 2u);
    EXPECT_EQ(studio->rack()[1].kind, EffectKind::limiter);
    studio->undo();
    EXPECT_EQ(studio->rack(), before);
}

// A bench whose renders were made while no view existed: a new view drops them when the document
// has changed since, so no button names a render of another file.
TEST_F(BenchView, ANewViewNeverOffersRendersOfAnotherDocument) {
    open(tones(2, 48000), "A.wav");
    studio->setRack({RackEffect(EffectKind::delay)});
    bench->capture();
    bench->build();
    stepper->drain();
    ASSERT_EQ(bench->renders().size(), 2u);
    open(tones(2, 48000), "B.wav");
    ASSERT_EQ(bench->renders().size(), 2u) << "nothing told the bench";
    view = std::make_unique<ComparisonBenchView>(*studio, *bench);
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_TRUE(view->auditionButtons().empty());
}

TEST_F(BenchView, LeavingStopsTheAuditionButTheBenchStaysWithTheStudio) {
    open(tones(2, 48000), "A.wav");
    view = std::make_unique<ComparisonBenchView>(*studio, *bench);
    studio->setRack({RackEffect(EffectKind::delay)});
    bench->capture();
    build();
    show(true, QSize(900, 440));
    QTest::mouseClick(view->auditionButtons()[0].button, Qt::LeftButton);
    ASSERT_TRUE(bench->playing());
    view->hide(); // the dock tab left
    EXPECT_FALSE(bench->playing());
    view->show();
    QTest::mouseClick(view->auditionButtons()[0].button, Qt::LeftButton);
    ASSERT_TRUE(bench->playing());
    view.reset(); // another tool shown in its place
    EXPECT_FALSE(bench->playing());
    EXPECT_EQ(bench->renders().size(), 2u);
}

TEST_F(BenchView, DockAndWindowLayoutsFitLongNamesAndFiveButtons) {
    open(tones(2, 48000), "A long file name for the bench.wav");
    view = std::make_unique<ComparisonBenchView>(*studio, *bench);
    const QString longName =
        QString(QStringLiteral("Mastering chain with a very long descriptive name ")).repeated(3).left(118);
    for (int i = 0; i < 4; ++i)
        capture(longName + QString::number(i));
    build();
    ASSERT_EQ(view->auditionButtons().size(), 5u);

    // In the dock: padding 6, no minimum size, buttons at least 40 high.
    show(true, QSize(1080 - 40, 460 - 60));
    EXPECT_TRUE(view->compact());
    EXPECT_EQ(view->padding(), 6);
    for (const auto& entry : view->auditionButtons())
        EXPECT_GE(entry.button->height(), 40);
    // Every plain label holds its text; the names are elided by design.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view.get()) || label->text().isEmpty() || label->wordWrap()) continue;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width() + 1)
                << line.toStdString();
    }
    // The buttons of the audition row share its width equally.
    const int width = view->auditionButtons()[0].button->width();
    for (const auto& entry : view->auditionButtons())
        EXPECT_NEAR(entry.button->width(), width, 2);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    view->grab().save(QString::fromStdString(tq::testsupport::reviewDir() + "/compare-bench-dock.png"));

    // In a window: padding 22, a minimum of 680 × 440 and buttons at least 65 high.
    QTest::mouseClick(view->shuffleButton(), Qt::LeftButton);
    show(false, QSize(860, 600));
    EXPECT_FALSE(view->compact());
    EXPECT_EQ(view->padding(), 22);
    ASSERT_FALSE(view->auditionButtons().empty());
    for (const auto& entry : view->auditionButtons())
        EXPECT_GE(entry.button->height(), 65);
    const QWidget* content = view->captureButton()->parentWidget();
    EXPECT_GE(content->minimumWidth(), 680);
    EXPECT_GE(content->minimumHeight(), 440);
    view->grab().save(
        QString::fromStdString(tq::testsupport::reviewDir() + "/compare-bench-window-blind.png"));
    QTest::mouseClick(view->revealButton(), Qt::LeftButton);
    view->grab().save(QString::fromStdString(tq::testsupport::reviewDir() + "/compare-bench-window.png"));
}

TEST_F(BenchView, TheWindowsWaysInOpenTheBench) {
    // The command bar's Compare button: disabled without a document.
    UnifiedCommandBar bar(*studio);
    bar.resize(1400, bar.sizeHint().height());
    QWidget* row = bar.arrangementWidget(bar.arrangement());
    QAbstractButton* compare = nullptr;
    for (QAbstractButton* candidate : row->findChildren<QAbstractButton*>())
        if (candidate->accessibleName() == QLatin1String("Compare") ||
            candidate->text() == QLatin1String("Compare"))
            compare = candidate;
    ASSERT_TRUE(compare);
    EXPECT_FALSE(compare->isEnabled());
    open(tones(2, 48000), "A.wav");
    EXPECT_TRUE(compare->isEnabled());
    compare->click();
    EXPECT_TRUE(docked());
    EmbeddedToolState::shared().clear();

    // A custom Ctrl+Alt+Meta key bound to "Compare Bench".
    WorkspaceTools& tools = WorkspaceTools::shared();
    tools.setBindings({{QStringLiteral("Compare Bench"), QStringLiteral("c")}});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_TRUE(tools.handle(&key, *studio));
    EXPECT_TRUE(docked());
    EmbeddedToolState::shared().clear();

    // The quick action.
    bool ran = false;
    for (const QuickAction& action : studio->quickActionCatalog())
        if (action.id == QLatin1String("compare-bench")) {
            ASSERT_TRUE(action.available);
            action();
            ran = true;
        }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(docked());
}

} // namespace
