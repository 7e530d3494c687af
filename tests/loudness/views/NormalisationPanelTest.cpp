// The normalisation tool on the offscreen platform over a real Studio: when Apply may run, the
// target shortcuts, an out-of-range target, settings steps per control, both layouts in Peak mode,
// the buttons that open it in the dock, and the review pictures.
#include "tests/loudness/LoudnessTestSupport.hpp"
#include "tests/loudness/views/LoudnessViewFixture.hpp"

#include "main/WaveView/panels/WaveQuickControls.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/loudness/views/DecimalField.hpp"
#include "main/loudness/views/NormalisationPanel.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tq {
namespace {

using loudnesstest::click;
using loudnesstest::review;

class NormalisationTool : public loudnesstest::DockFixture {
  protected:
    // The panel in a window of its own, in the layout asked for.
    std::unique_ptr<NormalisationPanel> panel(bool compact) {
        auto p = std::make_unique<NormalisationPanel>(*studio);
        setCompactTool(p.get(), compact);
        p->resize(compact ? 1000 : 540, compact ? 220 : 560);
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        EXPECT_EQ(p->compact(), compact);
        return p;
    }
    void type(DecimalField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QString lastStep() const {
        const auto& history = studio->active().history;
        return history.empty() ? QString() : history.back().label;
    }
};

TEST_F(NormalisationTool, ApplyRunsOnlyWithAFileAndNothingInTheWay) {
    auto p = panel(false);
    EXPECT_FALSE(p->applyButton()->isEnabled());
    open(tqtest::programme(48000, 30, 0.3));
    EXPECT_TRUE(p->applyButton()->isEnabled());
    studio->setCompare(true);
    EXPECT_FALSE(p->applyButton()->isEnabled());
    studio->setCompare(false);
    studio->setPreviewClip(tqtest::programme(48000, 30, 0.5));
    studio->setPreviewEnabled(true);
    EXPECT_FALSE(p->applyButton()->isEnabled());
    studio->setPreviewEnabled(false);
    EXPECT_TRUE(p->applyButton()->isEnabled());
    click(p->applyButton());
    EXPECT_TRUE(studio->busy());
    EXPECT_FALSE(p->applyButton()->isEnabled());
    // The other controls stay live for the next run.
    EXPECT_TRUE(p->targetField()->isEnabled());
    awaitIdle();
    EXPECT_TRUE(p->applyButton()->isEnabled());
    EXPECT_TRUE(p->statusLabel()->text().startsWith("Achieved "));
}

TEST_F(NormalisationTool, ShortcutsSetModeAndTargetOnlyAndAnyTypedTargetIsKept) {
    open(tqtest::programme(48000, 3, 0.3));
    auto p = panel(false);
    studio->setLoudnessMode("Peak");
    studio->setPeakCeiling(-2.5);
    studio->setLimitPeaks(true);
    studio->setRemoveDC(false);
    const QList<QAction*> items = p->presetsMenu()->actions();
    QStringList titles;
    for (QAction* a : items)
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Peak −1 dBFS", "Peak −3 dBFS", "-23 LUFS", "-16 LUFS", "-14 LUFS"}));
    const size_t steps = studio->active().history.size();
    items[4]->trigger();
    EXPECT_EQ(studio->loudnessMode(), "LUFS");
    EXPECT_EQ(studio->loudnessTarget(), -14);
    EXPECT_EQ(studio->peakCeiling(), -2.5);
    EXPECT_TRUE(studio->limitPeaks());
    EXPECT_FALSE(studio->removeDC());
    EXPECT_EQ(studio->active().history.size(), steps);
    EXPECT_EQ(p->unitLabel()->text(), "LUFS");
    items[1]->trigger();
    EXPECT_EQ(studio->loudnessMode(), "Peak");
    EXPECT_EQ(studio->loudnessTarget(), -3);
    EXPECT_EQ(p->unitLabel()->text(), "dBFS");

    // A ceiling below the slider's range shows its end and is never written back.
    const size_t before = studio->active().history.size();
    studio->setPeakCeiling(-20);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->ceilingSlider()->QSlider::value(), 0);
    EXPECT_EQ(studio->peakCeiling(), -20);
    EXPECT_EQ(studio->active().history.size(), before);
    studio->setPeakCeiling(-2.5);

    type(p->targetField(), "-70");
    EXPECT_EQ(studio->loudnessTarget(), -70);
    EXPECT_EQ(p->targetField()->text(), "-70.00");
    click(p->applyButton());
    awaitIdle();
    EXPECT_EQ(p->statusLabel()->text(),
              "Choose a target from −60 to 0 and a sample-peak ceiling from −12 to 0 dBFS.");
}

TEST_F(NormalisationTool, EachSettingControlIsOneLabelledSettingsStep) {
    open(tqtest::programme(48000, 3, 0.3));
    auto p = panel(false);
    studio->setLoudnessMode("LUFS");
    const struct {
        const char* label;
        std::function<void()> act;
    } rows[] = {
        {"Normalisation mode",
         [&] { click(p->modeControl(), p->modeControl()->segmentRect(2).center().toPoint()); }},
        {"Loudness target", [&] { type(p->targetField(), "-18.25"); }},
        {"Peak ceiling", [&] { click(p->ceilingSlider(), QPoint(5, p->ceilingSlider()->height() / 2)); }},
        {"Peak limiting", [&] { click(p->limitingToggle()); }},
        {"DC removal", [&] { click(p->dcToggle()); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const size_t steps = studio->active().history.size();
        QTest::qWait(600); // past the merge window of one key
        row.act();
        EXPECT_EQ(studio->active().history.size(), steps + 1);
        EXPECT_EQ(lastStep(), row.label);
    }
    EXPECT_EQ(studio->loudnessMode(), "RMS");
    EXPECT_EQ(studio->loudnessTarget(), -18.25);
    // The true-peak switch records nothing.
    const size_t steps = studio->active().history.size();
    click(p->protectToggle());
    EXPECT_TRUE(studio->protectLoudnessTruePeak());
    EXPECT_EQ(studio->active().history.size(), steps);
}

TEST_F(NormalisationTool, PeakModeHidesOrDisablesTheCeilingControlsAndKeepsTheirValues) {
    open(tqtest::programme(48000, 3, 0.3));
    studio->setPeakCeiling(-3);
    studio->setLimitPeaks(true);
    studio->setSelection(TimeRange{0.5, 1.5});
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "expanded");
        auto p = panel(compact);
        studio->setLoudnessMode("LUFS");
        if (compact) {
            EXPECT_TRUE(p->peakColumn()->isEnabled());
            EXPECT_EQ(p->scopeLabel()->text(), "Selected range");
            EXPECT_EQ(p->statusLabel()->toolTip(), studio->status());
        } else {
            EXPECT_TRUE(p->ceilingRow()->isVisibleTo(p.get()));
            EXPECT_TRUE(p->limitingToggle()->isVisibleTo(p.get()));
            EXPECT_FALSE(p->peakCaption()->isVisibleTo(p.get()));
            EXPECT_EQ(p->scopeLabel()->text(), "Selected time range · All channels");
        }
        review(*p, compact ? "normalisation-compact" : "normalisation-expanded");
        studio->setLoudnessMode("Peak");
        if (compact) {
            EXPECT_FALSE(p->peakColumn()->isEnabled());
            EXPECT_TRUE(p->applyButton()->isEnabled());
        } else {
            EXPECT_FALSE(p->ceilingRow()->isVisibleTo(p.get()));
            EXPECT_FALSE(p->limitingToggle()->isVisibleTo(p.get()));
            EXPECT_TRUE(p->peakCaption()->isVisibleTo(p.get()));
        }
        review(*p, compact ? "normalisation-compact-peak" : "normalisation-expanded-peak");
        EXPECT_EQ(studio->peakCeiling(), -3);
        EXPECT_TRUE(studio->limitPeaks());
    }
    // "Use whole file" shows only with a selection and clears it.
    auto p = panel(false);
    ASSERT_TRUE(p->wholeFileButton()->isVisibleTo(p.get()));
    click(p->wholeFileButton());
    EXPECT_FALSE(studio->selection());
    EXPECT_FALSE(p->wholeFileButton()->isVisibleTo(p.get()));
    EXPECT_EQ(p->scopeLabel()->text(), "Whole file · All channels");
}

TEST_F(NormalisationTool, BothButtonsOpenItInTheCurrentDockTab) {
    studio->showNormalisation();
    EXPECT_TRUE(EmbeddedToolState::shared().items().empty());
    open(tqtest::programme(48000, 3, 0.3));
    WaveQuickControls controls(*studio);
    QAbstractButton* normalise = nullptr;
    for (QAbstractButton* b : controls.findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Normalise audio…") normalise = b;
    ASSERT_TRUE(normalise);
    normalise->click();
    QCoreApplication::processEvents();
    const auto* item = EmbeddedToolState::shared().item(WorkspaceTools::shared().tab());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Normalise audio");
    EXPECT_EQ(item->width, 540);
    EXPECT_EQ(item->height, 450);
    auto* shown = dock->findChild<NormalisationPanel*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->compact());
    review(*dock, "normalisation-docked");

    // The sidebar's "Normalise" puts it into whichever tab is current.
    EmbeddedToolState::shared().clear();
    WorkspaceTools::shared().setTab(QStringLiteral("Edit"));
    SidebarTools sidebar(*studio, WorkspacePreferences::shared(), WorkspaceTools::shared());
    QPushButton* button = sidebar.button(QStringLiteral("Normalise"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QCoreApplication::processEvents();
    item = EmbeddedToolState::shared().item(QStringLiteral("Edit"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Normalise audio");
    EXPECT_EQ(item->width, 540);
    EXPECT_EQ(item->height, 450);
}

} // namespace
} // namespace tq
