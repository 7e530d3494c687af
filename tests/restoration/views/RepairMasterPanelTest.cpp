// The restoration and mastering panel on the offscreen platform over a real Studio: when it
// prepares, updates and cancels its preview, the controls of each tool, presets and personal
// presets, Apply as one undo step, what disables it, the dock and window lifecycle, the graph's
// pixels against the offline treatment, the commands that open it, and the review pictures.
#include "tests/restoration/views/RestorationViewFixture.hpp"

#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/restoration/views/RepairPlots.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace tq {
namespace {

using namespace restorationviewtest;

class RepairPanel : public ViewFixture {
  protected:
    std::unique_ptr<RepairMasterPanel> panel(bool compact, QSize size = {}) {
        auto p = std::make_unique<RepairMasterPanel>(*studio, studio->repairSettings(), new RepairPreview, *library);
        setCompactTool(p.get(), compact);
        p->resize(size.isValid() ? size : (compact ? QSize(1080, 460) : QSize(960, 940)));
        p->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p.get()));
        EXPECT_EQ(p->compact(), compact);
        return p;
    }
    bool ready(RepairMasterPanel& p) {
        return waitUntil([&] { return p.preview().audio() != nullptr && !studio->busy(); });
    }
    QStringList menuTexts(RepairMasterPanel& p) {
        QStringList out;
        for (QAction* a : p.presetsMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return out;
    }
};

TEST_F(RepairPanel, ShowingPreparesOnceAndASliderDragIsOneUndoableStepThatSwitchesThePreviewOn) {
    openFile(material(2, 48000, 2));
    auto p = panel(false);
    ASSERT_TRUE(ready(*p));
    EXPECT_EQ(p->prepares(), 1);
    EXPECT_EQ(studio->repairAudio(), p->preview().audio());

    click(p->previewSwitch());
    EXPECT_FALSE(p->preview().enabled());
    EXPECT_EQ(p->previewSwitch()->text(), "Enable live preview");
    EXPECT_FALSE(p->applyButton()->isEnabled()); // bypassed: ready, yet Apply waits
    EXPECT_TRUE(p->preview().ready());

    ASSERT_EQ(p->sliders().size(), 1u);
    const size_t steps = studio->active().history.size();
    QTest::qWait(600);
    drag(p->sliders()[0], 0.5, 0.9); // from the handle at 50 %
    EXPECT_TRUE(p->preview().enabled());
    EXPECT_EQ(p->previewSwitch()->text(), "Bypass");
    EXPECT_TRUE(p->applyButton()->isEnabled());
    EXPECT_GT(studio->repairSettings().sensitivity(), 80);
    EXPECT_EQ(p->values()[0]->text(), QString::asprintf("Sensitivity %.0f%%", studio->repairSettings().sensitivity()));
    EXPECT_EQ(studio->active().history.size(), steps + 1);
    EXPECT_EQ(lastStep(), "Repair sensitivity");
    EXPECT_EQ(p->preview().values()[1], studio->repairSettings().sensitivity());
    studio->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->repairSettings().sensitivity(), 50);
    EXPECT_EQ(p->values()[0]->text(), "Sensitivity 50%");
    EXPECT_EQ(p->prepares(), 1); // settings only update
}

TEST_F(RepairPanel, StereoFieldRowsPresetsAndQuickSets) {
    open(material(2, 48000, 1));
    // Personal presets of two tools: the menu lists only the current tool's.
    FinishPreset mine;
    mine.name = "Wide guitars";
    mine.tool = kStereoField;
    library->save(mine);
    FinishPreset other;
    other.name = "Loud clicks";
    other.tool = kImpulseClean;
    library->save(other);
    auto p = panel(false);
    EXPECT_EQ(p->descriptionLabel()->text(), "Isolated spike removal");
    studio->repairSettings().setTool(kStereoField);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->toolPicker()->text(), "Stereo Field");
    EXPECT_EQ(p->descriptionLabel()->text(), "Three-band stereo imaging");
    ASSERT_EQ(p->sliders().size(), 3u);
    QStringList expected;
    for (const FinishPreset& preset : FinishPreset::factory(kStereoField))
        expected << QString::fromStdString(preset.name);
    ASSERT_EQ(expected.size(), 6);
    expected << "—" << "Save as my preset…" << "Wide guitars";
    EXPECT_EQ(menuTexts(*p), expected);

    click(p->toolButton("Mono bass / natural top"));
    EXPECT_EQ(studio->repairSettings().widths(), (std::vector<double>{0, 100, 110}));
    EXPECT_EQ(p->values()[0]->text(), "0%");
    EXPECT_EQ(p->values()[2]->text(), "110%");
    click(p->toolButton("Reset width"));
    EXPECT_EQ(studio->repairSettings().widths(), (std::vector<double>{100, 100, 100}));

    studio->repairSettings().setTool(kHarmonicColour);
    QCoreApplication::processEvents();
    ASSERT_EQ(p->sliders().size(), 4u);
    click(p->toolButton("Gentle warmth"));
    EXPECT_EQ(studio->repairSettings().drives(), (std::vector<double>{3, 6, 4}));
    EXPECT_EQ(studio->repairSettings().mix(), 20);
    click(p->toolButton("Reset drive"));
    EXPECT_EQ(studio->repairSettings().drives(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(studio->repairSettings().mix(), 20);
    EXPECT_EQ(p->values()[3]->text(), "Wet mix 20%");

    // Choosing a factory preset loads it.
    const FinishPreset first = FinishPreset::factory(kHarmonicColour).front();
    p->presetsMenu()->actions().front()->trigger();
    EXPECT_EQ(studio->repairSettings().drives(), first.drives);
    EXPECT_EQ(studio->repairSettings().mix(), first.mix);
}

TEST_F(RepairPanel, SavedPresetIsTrimmedAndFirstAndAFailedSaveReachesTheStatusLine) {
    open(material(2, 48000, 1));
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    auto p = panel(false);
    studio->repairSettings().setTool(kStereoField);
    studio->repairSettings().setWidths({20, 90, 150});
    dialogs.textAnswers.push_back(QStringLiteral("  Older  "));
    p->saveAsPreset();
    dialogs.textAnswers.push_back(QStringLiteral("  My set  "));
    p->saveAsPreset();
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_EQ(dialogs.prompts[0].initialText, "My Stereo Field");
    const tqtest::ToolResult names =
        tqtest::runTool({"jq", "-r", ".[].name", (scratch / "Finishing Presets.json").string()});
    EXPECT_EQ(names.output, "My set\nOlder\n");
    const tqtest::ToolResult widths =
        tqtest::runTool({"jq", "-c", ".[0].widths", (scratch / "Finishing Presets.json").string()});
    EXPECT_EQ(widths.output, "[20,90,150]\n");
    const QStringList menu = menuTexts(*p);
    EXPECT_EQ(menu.mid(menu.indexOf("Save as my preset…") + 1), (QStringList{"My set", "Older"}));

    // Cancelled: nothing happens.
    dialogs.textAnswers.push_back(std::nullopt);
    studio->setStatus("before");
    p->saveAsPreset();
    EXPECT_EQ(studio->status(), "before");
    EXPECT_EQ(library->entries().size(), 2u);

    // A folder that cannot be written: the error is the status, the list unchanged.
    // (A plain file where the folder should be: no permission stops the superuser.)
    const std::filesystem::path blocker = scratch / "blocker";
    std::ofstream(blocker) << "not a folder";
    FinishPresetLibrary lockedLibrary((blocker / "sub" / "Finishing Presets.json").string());
    auto q = std::make_unique<RepairMasterPanel>(*studio, studio->repairSettings(), new RepairPreview, lockedLibrary);
    dialogs.textAnswers.push_back(QStringLiteral("Nowhere"));
    q->saveAsPreset();
    EXPECT_NE(studio->status(), "before");
    EXPECT_FALSE(studio->status().isEmpty());
    EXPECT_TRUE(lockedLibrary.entries().empty());
}

TEST_F(RepairPanel, ApplyIsOneUndoStepAndBusyOrCompareDisablesEverything) {
    open(material(2, 48000, 1));
    auto p = panel(false);
    ASSERT_TRUE(ready(*p));
    ASSERT_TRUE(waitUntil([&] { return p->applyButton()->isEnabled(); }));
    const size_t steps = studio->active().history.size();
    click(p->applyButton());
    ASSERT_TRUE(waitUntil([&] { return studio->active().history.size() == steps + 1 && !studio->busy(); }));
    EXPECT_EQ(lastStep(), "Impulse Clean");
    EXPECT_TRUE(p->undoButton()->isEnabled());

    for (bool busy : {true, false}) {
        if (busy)
            studio->setBusy(true);
        else
            studio->setCompare(true);
        QCoreApplication::processEvents();
        for (QWidget* w : std::initializer_list<QWidget*>{p->toolPicker(), p->presetsButton(), p->previewSwitch(),
                                                         p->applyButton(), p->undoButton(), p->playButton(),
                                                         p->sliders()[0]})
            EXPECT_FALSE(w->isEnabledTo(nullptr) && w->isEnabled()) << w->accessibleName().toStdString();
        studio->setBusy(false);
        studio->setCompare(false);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(p->playButton()->isEnabled());
}

TEST_F(RepairPanel, WithoutADocumentPlayAndUndoAreDisabled) {
    auto p = panel(true);
    EXPECT_FALSE(p->playButton()->isEnabled());
    EXPECT_FALSE(p->undoButton()->isEnabled());
    EXPECT_EQ(p->scopeLabel()->text(), "Full file");
    EXPECT_EQ(p->previewSwitch()->text(), "Bypass");
    click(p->previewSwitch());
    EXPECT_EQ(p->previewSwitch()->text(), "Enable preview");
}

TEST_F(RepairPanel, DockBackAndTabSwitchCancelAndShowingPreparesAgain) {
    open(material(2, 48000, 1));
    makeDock();
    studio->showRepairMaster();
    QCoreApplication::processEvents();
    auto* p = dock->findChild<RepairMasterPanel*>();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->compact());
    ASSERT_TRUE(ready(*p));
    EXPECT_TRUE(studio->repairAudio());

    // Another tab hides the panel: the preview is cancelled; coming back prepares again.
    WorkspaceTools::shared().setTab(QStringLiteral("Edit"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->repairAudio());
    WorkspaceTools::shared().setTab(QStringLiteral("Repair"));
    QCoreApplication::processEvents();
    p = dock->findChild<RepairMasterPanel*>();
    ASSERT_TRUE(p);
    ASSERT_TRUE(waitUntil([&] { return studio->repairAudio() != nullptr; }));

    // Back removes the tool: cancelled.
    auto* back = dock->findChild<EmbeddedToolPanel*>();
    ASSERT_TRUE(back);
    back->back();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(studio->repairAudio());
}

TEST_F(RepairPanel, ClosingTheExpandedWindowCancelsAnotherWindowOrMinimisingDoesNot) {
    open(material(2, 48000, 1));
    // Without a dock the tool opens in its own window.
    ToolWindows::shared().presentDocked = nullptr;
    studio->showRepairMaster();
    QWidget* window = ToolWindows::shared().window(RepairMasterPanel::toolTitle);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Restoration & Mastering");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* p = window->findChild<RepairMasterPanel*>();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->compact());
    ASSERT_TRUE(waitUntil([&] { return studio->repairAudio() != nullptr && !studio->busy(); }));

    QWidget other;
    other.setWindowTitle("Lorvane Brindlewick · Something else");
    other.show();
    other.close();
    emit ToolWindows::shared().windowClosing(QStringLiteral("Lorvane Brindlewick · Something else"));
    EXPECT_TRUE(studio->repairAudio());
    window->showMinimized();
    QCoreApplication::processEvents();
    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(studio->repairAudio());
    const int prepares = p->prepares();

    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->repairAudio());
    EXPECT_EQ(p->prepares(), prepares);
}

TEST_F(RepairPanel, TheLibrarysNoticeReachesTheStatusLineOnFirstAppearance) {
    const std::filesystem::path file = scratch / "Finishing Presets.json";
    std::ofstream(file) << "[{\"broken\": true}]";
    FinishPresetLibrary unreadable(file.string());
    ASSERT_FALSE(unreadable.notice().isEmpty());
    auto p = std::make_unique<RepairMasterPanel>(*studio, studio->repairSettings(), new RepairPreview, unreadable);
    p->resize(960, 940);
    p->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->status(), unreadable.notice());
    studio->setStatus("later");
    p->hide();
    p->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->status(), "later");
}

// One spike in quiet audio: at its column the orange (before) line reaches it and the accent
// (after) one does not; the after extremes of every column equal the offline treatment's.
TEST_F(RepairPanel, ImpulseCleanGraphShowsTheSpikeBeforeAndTheOfflineResultAfter) {
    const double rate = 48000;
    std::vector<Samples> channels(1, Samples(48000));
    for (size_t i = 0; i < channels[0].size(); ++i)
        channels[0][i] = float(0.05 * std::sin(2 * M_PI * 220 * double(i) / rate));
    const size_t spike = 24030; // a frame the graph reads (every 10th at this width)
    channels[0][spike] = 0.9f;
    const AudioClip clip = AudioClip::fromSamples(std::move(channels), rate);
    open(clip);
    studio->repairSettings().setSensitivity(100);
    auto p = panel(false);
    ASSERT_TRUE(ready(*p));
    ASSERT_TRUE(waitUntil([&] { return p->preview().ready(); }));
    const AudioClip offline = spikesRemoved(clip, std::nullopt, 100);

    const int W = 400, H = 100;
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(canvasColor());
    {
        QPainter painter(&image);
        p->graph()->paintWaveform(painter, W, H);
    }
    const GraphFrames frames = repairGraphFrames({0, 1}, rate, 48000);
    const int columns = repairGraphColumns(W);
    int spikeColumn = -1;
    for (int j = 0; j < columns; ++j) {
        const ColumnReads reads = repairColumnReads(frames, columns, j);
        for (long long i = reads.lo; i < reads.end; i += reads.step)
            if (size_t(i) == spike) spikeColumn = j;
    }
    ASSERT_GE(spikeColumn, 0) << "the spike must fall on a read frame for this fixture";
    const int x = int(std::floor(double(spikeColumn) / (columns - 1) * W));
    const int spikeY = int(repairLaneY(0.9, 0, H));
    const ColumnReads reads = repairColumnReads(frames, columns, spikeColumn);
    double afterHigh = -1;
    for (long long i = reads.lo; i < reads.end; i += reads.step)
        afterHigh = std::max(afterHigh, double(offline.channels[0]->at(size_t(i))));
    EXPECT_LT(afterHigh, 0.2);
    const int afterTop = int(std::ceil(repairLaneY(afterHigh, 0, H)));
    // The line may fall on either pixel column beside its x.
    bool orangeReaches = false, accentAbove = false, accentThere = false;
    for (int cx = std::max(x - 1, 0); cx <= std::min(x + 1, W - 1); ++cx) {
        const QColor top = image.pixelColor(cx, spikeY + 1);
        orangeReaches |= top.red() > top.blue() + 60;
        for (int y = spikeY + 1; y < afterTop - 2; ++y)
            accentAbove |= image.pixel(cx, y) == accent().rgb();
        accentThere |= image.pixel(cx, afterTop + 1) == accent().rgb();
    }
    EXPECT_TRUE(orangeReaches);
    EXPECT_FALSE(accentAbove);
    EXPECT_TRUE(accentThere);
    EXPECT_LE(p->graph()->lastAfterReads(), 12LL * columns);
    EXPECT_GT(p->graph()->lastAfterReads(), 0);
}

TEST_F(RepairPanel, TextsFitAndReviewPictures) {
    open(material(2, 48000, 2));
    studio->setSelection(TimeRange{0.2, 1.4});
    for (const char* tool : kRepairTools) {
        studio->repairSettings().setTool(tool);
        for (bool compact : {false, true}) {
            auto p = panel(compact, compact ? QSize(1080, 460) : QSize(740, 650));
            ASSERT_TRUE(ready(*p));
            settle(100);
            EXPECT_EQ(clippedLabels(p.get()), QStringList()) << tool << (compact ? " compact" : " expanded");
            QString name = QStringLiteral("restoration-%1-%2").arg(QString(tool).toLower().replace(' ', '-'),
                                                                      compact ? "compact" : "expanded");
            if (!compact) p->resize(960, 940);
            settle(50);
            review(*p, name);
        }
    }
}

} // namespace
} // namespace tq
