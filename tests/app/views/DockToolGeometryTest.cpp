// Every tool of the dock, opened inside the real main window at the default size, at 1280 × 800
// and at the smallest size the window allows: its primary controls lie whole inside every view
// that holds them and inside the window, are tall enough to hit, and overlap no sibling; nothing
// anywhere in the window is cut; the effects dock beside it keeps Preview and Apply in reach; no
// scroll area sits inside another.
#include "tests/app/views/MainWindowFixture.hpp"

#include "tests/app/views/GeometryChecks.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/RootSizing.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataFieldRows.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/WorkspaceSettingsView.hpp"
#include "main/workspace/views/WorkspaceToolsSettings.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tq {
namespace {

using namespace geometry;

using FittingWindow = windowtest::SharedModelsWindow;

// The selected module's controls of the Direct tab, once its one scroll area is moved to them: a
// low dock scrolls the comparison away rather than squeezing the module.
std::vector<QWidget*> directModuleControls(FittingWindow& w) {
    auto* direct = w.root->dock()->findChild<DirectEffectsDock*>();
    EXPECT_TRUE(direct && direct->panels().size() == 1u);
    if (!direct || direct->panels().empty()) return {};
    DirectModulePanel* panel = direct->panels().front();
    direct->body()->ensureWidgetVisible(panel, 0, 0);
    settleLayout();
    std::vector<QWidget*> controls(panel->controls().begin(), panel->controls().end());
    EXPECT_FALSE(controls.empty());
    controls.push_back(panel);
    return controls;
}

MetadataQueueItem queuedFile(const std::string& name) {
    return {name, "/queue/" + name + ".wav", {}, "48 kHz · stereo", std::nullopt};
}

// The metadata studio's batch list shows three queued files whole and the field list as much
// height; the summary and the closing note show beside them.
std::vector<QWidget*> metadataRoom(FittingWindow& w) {
    auto* list = qobject_cast<QListView*>(shownControl(w.root->dock(), QStringLiteral("Queued files")));
    auto* fields = qobject_cast<QScrollArea*>(shownControl(w.root->dock(), QStringLiteral("Fields")));
    QWidget* row = fields ? shownControl(fields, QStringLiteral("Title")) : nullptr;
    EXPECT_TRUE(list && fields && row);
    if (!list || !fields || !row) return {};
    EXPECT_EQ(list->model()->rowCount(), 3);
    for (int index = 0; index < list->model()->rowCount(); ++index)
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(index, 0))))
            << "file row " << index << " cut";
    EXPECT_GE(fields->viewport()->height(), 3 * row->height());
    return {list, fields, shownControl(w.root->dock(), targetSummary(ToolWindows::shared().metadata())),
            shownControl(w.root->dock(),
                         QStringLiteral("Writes new RIFF WAV copies. Audio payload and unrelated chunks are "
                                        "preserved. RF64/BW64 are not supported. BWF text is ASCII; INFO "
                                        "uses UTF-8."))};
}

struct ToolCase {
    const char* tool;
    std::function<void(FittingWindow&)> open;
    std::vector<QString> primary;
    // Primary controls found otherwise than by name.
    std::function<std::vector<QWidget*>(FittingWindow&)> more = {};
};

// Presses a tool button of the left pane, as a user does.
std::function<void(FittingWindow&)> pressing(const char* name) {
    return [name](FittingWindow& w) { pressSidebarTool(w.root, name); };
}

const std::vector<ToolCase>& toolCases() {
    static const std::vector<ToolCase> cases{
        {"Export audio",
         [](FittingWindow& w) { w.studio->exportAudio(); },
         {"Export…", "Export all formats…", "Channels", "Format"}},
        {"Batch export",
         [](FittingWindow& w) { w.studio->batchExport(); },
         {"Output folder…", "All 9 formats", "Batch files"}},
        {"Loudness console",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Loudness"));
             settleLayout();
             auto* console = w.root->findChild<LoudnessConsole*>();
             ASSERT_TRUE(console);
             QTest::mouseClick(console->presetButtons().front(), Qt::LeftButton);
         },
         {"Measure now"},
         [](FittingWindow& w) -> std::vector<QWidget*> {
             return {w.root->findChild<LoudnessConsole*>()->summaryLabel()};
         }},
        {"Restoration & Mastering",
         [](FittingWindow& w) { w.studio->showRepairMaster(); },
         {"Bypass", "Apply", "Undo"}},
        // The tallest tool controls: they scroll beside the graph and the spectrum.
        {"Restoration & Mastering, Harmonic Colour",
         [](FittingWindow& w) {
             w.studio->repairSettings().setTool(QStringLiteral("Harmonic Colour"));
             w.studio->showRepairMaster();
         },
         {"Bypass", "Apply", "Undo"}},
        {"Loop Builder",
         [](FittingWindow& w) { w.studio->showLoopBuilder(); },
         {"Find seam", "Create loop in new tab", "Audition"}},
        {"Metadata studio",
         [](FittingWindow&) {
             ToolWindows::shared().metadata().setFiles({queuedFile("a"), queuedFile("b"), queuedFile("c")});
             ToolWindows::shared().metadataWindow();
         },
         {"Save template…", "Load template…", "Reset", "Clear batch", "Add WAV files…", "Save tagged copies…",
          "Status area"},
         metadataRoom},
        {"Direct",
         [](FittingWindow& w) { w.tools.setTab(QStringLiteral("Direct")); },
         {"Render", "Before", "After", "Stop", "Apply to file"},
         directModuleControls},
        {"Direct comparison",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Direct"));
             // The comparison shows a rendered preview.
             ASSERT_TRUE(showRenderedComparison(w.root->dock(), *w.studio));
         },
         {"Render", "Before", "After", "Stop", "Apply to file", "Before/after comparison"},
         directModuleControls},
        // The character panel in the same one scroll area, its reference action in reach.
        {"Direct character",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Direct"));
             DirectEffectsModel::shared().setCharacter(true);
         },
         {"Render", "Stop", "Use active file as reference"}},
        {"Built-in effects",
         [](FittingWindow& w) {
             ToolWindows::shared().show(QStringLiteral("Built-in effects"),
                                        new BuiltInEffectsPanel(*w.studio), 920, 210);
             settleLayout();
             // An add keeps the user's place: the add buttons stay in view.
             ASSERT_TRUE(clickShown(w.root->dock(), QStringLiteral("Parametric EQ")));
             EXPECT_EQ(w.studio->rack().size(), 1u);
         },
         {"Parametric EQ", "Notch", "Stereo width"}},
        // The built-in columns scroll sideways beside the plug-in library; the first column's rows
        // show whole.
        {"Rack effects",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Effects"));
             settleLayout();
             // An add keeps the user's place: the add buttons stay in view.
             ASSERT_TRUE(clickShown(w.root->dock(), QStringLiteral("Parametric EQ")));
             EXPECT_EQ(w.studio->rack().size(), 1u);
         },
         {"Parametric EQ", "Notch"}},
        // The left pane's tools, shown in the dock as a user presses them.
        {"Normalise audio", pressing("Normalise"), {"Apply normalisation"}},
        // The strip of groups scrolls sideways; the first ones show whole.
        {"Tempo, pitch & timing", pressing("Tempo"), {"Change tempo", "Undo"}},
        {"Markers & Notes", pressing("Markers"), {}},
        {"Precision editing", pressing("Precision"), {}},
        {"Wave analysis", pressing("Analyse"), {"Measure selection / file", "Export CSV…"}},
        {"Channels & Ambisonics", pressing("Spatial"), {}},
        // The stack scrolls in the dock at its least height.
        {"Waveform colours", pressing("Colours"), {}},
        {"Audio laboratory", pressing("Lab"), {"Analyse"}},
        {"Keyboard shortcuts", pressing("Keys"), {}},
        {"Compare Bench",
         [](FittingWindow& w) { w.studio->showComparisonBench(); },
         {"Capture chain", "Build comparisons"}},
        // The other tools the dock holds.
        {"Audio devices & recording", [](FittingWindow& w) { w.studio->showAudioDevices(); }, {}},
        {"Browse computer", [](FittingWindow& w) { w.studio->showComputerBrowser(); }, {}},
        {"File properties", [](FittingWindow& w) { w.studio->showFileProperties(); }, {}},
        // Wave analysis in its full form, as the command palette opens it.
        {"Wave analysis, full form",
         [](FittingWindow& w) { w.studio->showWaveAnalysisExpanded(); },
         {"Measure selection / file"}},
        {"FFT settings",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Spectrum"));
             settleLayout();
             ASSERT_TRUE(clickShown(w.root->dock(), QStringLiteral("FFT options…")));
         },
         {}},
        {"Workspace customisation",
         [](FittingWindow&) {
             ToolWindows::shared().show(QStringLiteral("Workspace customisation"),
                                        new WorkspaceSettingsView(), 610, 560);
         },
         {}},
        {"Appearance & shortcuts",
         [](FittingWindow&) {
             ToolWindows::shared().show(QStringLiteral("Appearance & shortcuts"),
                                        new WorkspaceToolsSettings(), 590, 650);
         },
         {}},
        // The tab whose least height is the dock's 280.
        {"Edit", [](FittingWindow& w) { w.tools.setTab(QStringLiteral("Edit")); }, {}},
        {"Spectrum",
         [](FittingWindow& w) {
             w.tools.setTab(QStringLiteral("Spectrum"));
             w.studio->liveSpectrum().setFrozen(true);
         },
         {"Resume", "Reset peaks"}},
    };
    return cases;
}

TEST(DockToolGeometry, EveryToolFitsTheWindowAtTheDefaultAndTheSmallestSize) {
    // What the program installs at its start: the plug-in library beside the built-in one, the
    // compare bench's view.
    installPluginViews();
    installComparisonBenchView();
    for (const QSize size : {QSize(1420, 910), QSize(1080, 800), QSize(1280, 800)}) {
        for (const ToolCase& tool : toolCases()) {
            SCOPED_TRACE(std::string(tool.tool) + " at " + std::to_string(size.width()) + "×" +
                         std::to_string(size.height()));
            FittingWindow w(size);
            tool.open(w);
            settleLayout();
            QWidget* dock = w.root->dock();
            ASSERT_TRUE(dock->isVisible());
            // The stored height follows the fitting rule of the tool's tab (the content height less
            // 480, within the tool's minimum and preferred heights); the dock shows it unless the
            // panes above cannot go that low, and then gives up no more than that.
            const EmbeddedToolState::Item* item = EmbeddedToolState::shared().item(w.tools.tab());
            const std::optional<QString> title =
                item ? std::optional<QString>(item->title) : std::optional<QString>();
            const double minimum = RootSizing::minimumDynamicHeight(w.tools.tab(), title);
            const double fitted = RootSizing::fitDynamicTool(
                minimum, size.height() - 480.0, RootSizing::preferredDynamicHeight(w.tools.tab(), title));
            EXPECT_EQ(w.preferences.value().libraryHeight, fitted);
            EXPECT_LE(dock->height(), fitted);
            EXPECT_GE(dock->height(), std::min(fitted, size.height() - 507.0));
            EXPECT_TRUE(w.root->rect().contains(QRect(dock->mapTo(w.root, QPoint(0, 0)), dock->size())));
            // Nothing the root lays out needs more height than the window has.
            EXPECT_LE(w.root->minimumSizeHint().height(), w.root->height());
            for (QWidget* band : w.root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!band->isVisible() || band->isWindow()) continue;
                EXPECT_TRUE(w.root->rect().contains(band->geometry())) << describeWidget(band).toStdString();
            }
            for (const QString& name : tool.primary) {
                QWidget* control = shownControl(dock, name);
                EXPECT_TRUE(control) << name.toStdString() << " is not shown";
                if (control) expectInReach(control);
            }
            // Nothing anywhere in the window is cut, beside the tool as in it.
            expectNothingCut(&w.window);
            if (tool.more)
                for (QWidget* control : tool.more(w)) {
                    EXPECT_TRUE(control && control->isVisible());
                    if (control && control->isVisible()) expectInReach(control);
                }
            // The left pane's tool grid keeps its last tools in reach beside a tall tool.
            if (size == QSize(1420, 910)) {
                auto* sidebar = w.root->findChild<SidebarTools*>();
                ASSERT_TRUE(sidebar);
                for (const char* name : {"Normalise", "Keys", "Undock"}) {
                    QPushButton* button = sidebar->button(QString::fromUtf8(name));
                    EXPECT_TRUE(button && button->isVisible()) << name;
                    if (button) expectInReach(button);
                }
            }
            // The effects dock beside the tool keeps its process area whole.
            auto* inspector = w.root->findChild<EffectsInspector*>();
            ASSERT_TRUE(inspector);
            for (const char* name : {"Preview", "Apply to audio"}) {
                QWidget* control = shownControl(inspector, QString::fromUtf8(name));
                EXPECT_TRUE(control) << name << " is not shown";
                if (control) expectInReach(control);
            }
            expectNoNestedScrolling(&w.window);
            const QString slug =
                QString::fromUtf8(tool.tool).toLower().replace(QRegularExpression("[^a-z]+"), "-");
            if (size != QSize(1280, 800))
                w.save(size == QSize(1420, 910) ? QStringLiteral("dock-tool-%1.png").arg(slug)
                                                : QStringLiteral("dock-tool-%1-smallest.png").arg(slug));
            EmbeddedToolState::shared().clear();
            DirectEffectsModel::shared().setSplit(false);
            DirectEffectsModel::shared().setCharacter(false);
            ToolWindows::shared().metadata().setFiles({});
        }
    }
}

// Every tool again at the default size with the fonts a typical desktop has (Noto Sans and Noto
// Sans Mono, which run wider than the fixed test fonts; the test DockToolGeometry.DesktopFonts runs
// it so): a few pixels may move, but every primary control stays shown, in reach and tall enough to
// hit, beside the effects dock's process area and the left pane's last tools.
TEST(DockToolGeometry, PrimaryControlsStayInReachWithTheDesktopFonts) {
    if (qgetenv("TQ_TEST_FONTS") != "desktop") GTEST_SKIP() << "runs with the desktop fonts only";
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), "Noto Sans")
        << "the desktop fonts (fonts-noto-core, tools/install-deps) are not installed";
    ASSERT_EQ(QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family().toStdString(),
              "Noto Sans Mono");
    installPluginViews();
    installComparisonBenchView();
    for (const ToolCase& tool : toolCases()) {
        SCOPED_TRACE(tool.tool);
        FittingWindow w(QSize(1420, 910));
        tool.open(w);
        settleLayout();
        QWidget* dock = w.root->dock();
        ASSERT_TRUE(dock->isVisible());
        EXPECT_TRUE(w.root->rect().contains(QRect(dock->mapTo(w.root, QPoint(0, 0)), dock->size())));
        // The tool's own controls before those found otherwise (finding those may scroll its area).
        for (const QString& name : tool.primary) {
            QWidget* control = shownControl(dock, name);
            EXPECT_TRUE(control) << name.toStdString() << " is not shown";
            if (control) expectInReach(control);
        }
        std::vector<QWidget*> controls;
        if (tool.more)
            for (QWidget* control : tool.more(w))
                controls.push_back(control && control->isVisible() ? control : nullptr);
        auto* inspector = w.root->findChild<EffectsInspector*>();
        ASSERT_TRUE(inspector);
        for (const char* name : {"Preview", "Apply to audio"}) {
            controls.push_back(shownControl(inspector, QString::fromUtf8(name)));
            EXPECT_TRUE(controls.back()) << name << " is not shown";
        }
        auto* sidebar = w.root->findChild<SidebarTools*>();
        ASSERT_TRUE(sidebar);
        for (const char* name : {"Normalise", "Keys", "Undock"}) {
            QPushButton* button = sidebar->button(QString::fromUtf8(name));
            controls.push_back(button && button->isVisible() ? button : nullptr);
            EXPECT_TRUE(controls.back()) << name << " is not shown";
        }
        for (QWidget* control : controls)
            if (control) expectInReach(control);
        const QString slug =
            QString::fromUtf8(tool.tool).toLower().replace(QRegularExpression("[^a-z]+"), "-");
        w.save(QStringLiteral("dock-tool-%1-desktop-fonts.png").arg(slug));
        EmbeddedToolState::shared().clear();
        DirectEffectsModel::shared().setSplit(false);
        DirectEffectsModel::shared().setCharacter(false);
        ToolWindows::shared().metadata().setFiles({});
    }
}

// The floating rack's left column is the effects dock at the window's height: with three effects
// every chain row and the process area show whole.
TEST(DockToolGeometry, TheFloatingRacksLeftColumnShowsEveryRowAndItsActions) {
    EffectsInspector::installInRackWindow();
    FittingWindow w(QSize(1420, 910));
    w.studio->setRack({RackEffect(EffectKind::parametric), RackEffect(EffectKind::compressor),
                       RackEffect(EffectKind::reverb)});
    w.studio->detachedRack().show();
    settleLayout();
    QWidget* rack = w.studio->detachedRack().window();
    ASSERT_TRUE(rack && rack->isVisible());
    auto* column = rack->findChild<EffectsInspector*>();
    ASSERT_TRUE(column);
    ASSERT_EQ(column->rows().size(), 3u);
    for (QWidget* row : column->rows())
        expectInReach(row);
    for (const char* name : {"Preview", "Apply to audio", "Save chain", "Batch…"})
        if (QWidget* control = shownControl(column, QString::fromUtf8(name)); control)
            expectInReach(control);
        else
            ADD_FAILURE() << name << " is not shown";
    expectNothingCut(rack);
    expectNoNestedScrolling(rack);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    rack->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/dock-tool-floating-rack.png");
    w.studio->detachedRack().dock();
}

} // namespace
} // namespace tq
