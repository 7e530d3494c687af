// The plug-in library panel and the rack plug-in browser on a real Studio: the VST3 test effects
// scanned through the host helper from a private VST3 folder, the program's band EQ, the tests' LV2
// fixture and Debian's mda and x42 plug-ins. Browsing state resets, LV2 effects grouped by their
// declared class, a rescan that empties the selected group, every condition that disables the
// rows, adds from a VST3 row (its state saved by the helper, read back by plistutil) and an LV2
// row, a row whose index now holds another plug-in of the same name, the browser window's states;
// panel, browser and editor are drawn into build/review.
#include "platform/lv2/LV2Unit.hpp"

#include "HostTestSupport.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/plugins/views/RackPluginViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace tq;
using namespace tq::hosttest;
using racktest::waitUntil;

namespace {

void save(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(tq::testsupport::reviewDir());
    widget.grab().save(QString::fromStdString(tq::testsupport::reviewDir() + "/" + name));
}

class PluginLibraryPanelTest : public ::testing::Test {
  protected:
    testsupport::ScratchFolder scratch{"tq-plugin-views."};
    std::string folder = scratch.path() + "/vst3";
    EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    EnvGuard path{"TQ_VST3_PATH", folder};
    std::unique_ptr<Studio> studio;
    std::unique_ptr<PluginLibraryPanel> panel;

    void SetUp() override {
        std::filesystem::create_directories(folder);
        copyTree(fixture("TqGain"), folder + "/TqGain.vst3");
        std::filesystem::remove(vst3CataloguePath());
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        Session document;
        document.name = "Tone.wav";
        document.original = document.clip = racktest::tones(0.5);
        studio->setSessions({document});
        studio->choose(0, true);
        panel = std::make_unique<PluginLibraryPanel>(*studio, studio->vstPlugins(), studio->rackPlugins());
        panel->resize(420, 420);
        panel->show();
        // Appearing scans both kinds.
        ASSERT_TRUE(waitUntil([&] {
            return !studio->vstPlugins().scanning && !studio->vstPlugins().catalogue.empty() &&
                   !studio->rackPlugins().scanningInBackground();
        }));
        ASSERT_FALSE(studio->rackPlugins().components.empty());
    }
    void TearDown() override {
        panel.reset();
        studio.reset();
    }
    // The row of the VST3 gain fixture.
    const PluginBrowserItem* gainRow() {
        for (const PluginBrowserItem& row : panel->visible())
            if (row.vst && row.vst->effect.classID == kGainClass) return &row;
        return nullptr;
    }
    void clickRow(const PluginBrowserItem& row) {
        QListView* list = panel->results();
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            if (index.data().toString() != row.name) continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        ADD_FAILURE() << "no row " << row.name.toStdString();
    }
};

TEST_F(PluginLibraryPanelTest, ListsBothFormatsAndResetsTheGroupOnSearchFormatAndGrouping) {
    EXPECT_TRUE(gainRow());
    // An LV2 plug-in's author is its row's producer (x42's name their maintainer).
    const auto mda = std::find_if(panel->items().begin(), panel->items().end(), [](const auto& row) {
        return row.format == "LV2" && !row.producer.isEmpty();
    });
    ASSERT_NE(mda, panel->items().end());
    const QString author = mda->producer;
    save(*panel, "plugin-library-panel.png");
    // As narrow as the dock makes it beside the built-in effects (an 800-wide dock).
    panel->resize(253, 420);
    save(*panel, "plugin-library-panel-narrow.png");
    panel->resize(420, 420);

    PluginBrowserState& state = panel->state();
    const auto select = [&] {
        state.setSelected(author);
        ASSERT_EQ(state.selected(), author);
    };
    select();
    QTest::keyClicks(panel->searchField(), "a");
    EXPECT_EQ(state.search(), "a");
    EXPECT_EQ(state.selected(), "All");
    select();
    panel->formatButton("LV2")->click();
    EXPECT_EQ(state.format(), "LV2");
    EXPECT_EQ(state.selected(), "All");
    for (const PluginBrowserItem& row : panel->visible())
        EXPECT_EQ(row.format, "LV2");
    state.setSelected(author);
    SegmentedControl* grouping = panel->groupingControl();
    QTest::mouseClick(grouping, Qt::LeftButton, {}, grouping->segmentRect(1).center().toPoint());
    EXPECT_EQ(state.grouping(), "Type");
    EXPECT_EQ(state.selected(), "All");
    // LV2 effects group by their declared classes, under the names VST3 effects use.
    const std::vector<QString> types = panel->groups();
    for (const char* type : {"EQ", "Reverb", "Delay", "Dynamics", "Filter", "Distortion"})
        EXPECT_NE(std::find(types.begin(), types.end(), QString::fromLatin1(type)), types.end()) << type;
    state.setSelected("EQ");
    const auto eq = panel->visible();
    EXPECT_TRUE(
        std::any_of(eq.begin(), eq.end(), [](const auto& row) { return row.uri == tq::testing::kBandEq; }));
    for (const PluginBrowserItem& row : eq)
        EXPECT_NE(std::find(row.types.begin(), row.types.end(), "EQ"), row.types.end())
            << row.name.toStdString();

    // A search nothing matches.
    panel->formatButton("All")->click();
    state.setSearch("no effect has this name");
    EXPECT_TRUE(panel->visible().empty());
    EXPECT_TRUE(panel->notes().contains("No matching effects"));
}

TEST_F(PluginLibraryPanelTest, ARescanThatEmptiesTheSelectedGroupGoesBackToAll) {
    RackPluginManager& au = studio->rackPlugins();
    const QString producer = panel->items().back().producer;
    panel->state().setSelected("TqGain");
    panel->state().setGrouping("Producer");
    // Keep the selected group while a change leaves one of its members.
    const QString vendor = panel->items().front().producer;
    panel->state().setSelected(vendor);
    au.scan();
    EXPECT_EQ(panel->state().selected(), vendor);
    // The VST3 effects go: their producer's group with them.
    std::filesystem::remove_all(folder + "/TqGain.vst3");
    studio->vstPlugins().scanInstalled(true);
    ASSERT_TRUE(waitUntil([&] { return !studio->vstPlugins().scanning; }));
    EXPECT_EQ(panel->state().selected(), "All");
    EXPECT_TRUE(std::find(panel->groups().begin(), panel->groups().end(), vendor) == panel->groups().end());
    (void)producer;
}

TEST_F(PluginLibraryPanelTest, EveryConditionDisablesTheRowsAndTheAddChecksAgain) {
    const PluginBrowserItem* row = gainRow();
    ASSERT_TRUE(row);
    const PluginBrowserItem gain = *row;
    EXPECT_TRUE(panel->canAdd());
    const auto refused = [&](const char* condition) {
        EXPECT_FALSE(panel->canAdd()) << condition;
        const std::size_t before = studio->rack().size();
        const bool wasBusy = studio->busy();
        panel->add(gain);
        EXPECT_EQ(studio->busy(), wasBusy) << condition;
        EXPECT_EQ(studio->rack().size(), before) << condition;
    };
    std::vector<RackEffect> full(12, RackEffect(EffectKind::eq));
    for (RackEffect& slot : full)
        slot.id = Uuid::random();
    studio->setRack(full);
    refused("12 slots");
    full.pop_back();
    studio->setRack(full);
    EXPECT_TRUE(panel->canAdd()) << "11 slots";
    studio->setRack({});
    studio->setBusy(true);
    refused("busy");
    studio->setBusy(false);
    studio->setCompare(true);
    refused("compare");
    studio->setCompare(false);
    studio->vstPlugins().loading = true;
    refused("loading");
    studio->vstPlugins().loading = false;
    studio->setSessions({});
    refused("no file");
}

TEST_F(PluginLibraryPanelTest, AVST3RowAddsASlotWithTheStateTheHelperSaved) {
    const PluginBrowserItem* row = gainRow();
    ASSERT_TRUE(row);
    clickRow(*row);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && !studio->rack().empty(); }));
    const RackEffect& slot = studio->rack().front();
    ASSERT_EQ(slot.kind, EffectKind::vst3);
    ASSERT_TRUE(slot.vst3);
    EXPECT_EQ(slot.vst3->classID, kGainClass);
    const std::string state = scratch.path() + "/state.plist";
    writeFile(state, std::string(slot.vst3->state.begin(), slot.vst3->state.end()));
    const auto result = testsupport::runProcess({"plistutil", "-i", state, "-f", "xml"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("<key>component</key>"), std::string::npos) << result.output;
}

TEST_F(PluginLibraryPanelTest, AnLV2RowAddsItsPluginAndAStaleRowAddsNothing) {
    RackPluginManager& au = studio->rackPlugins();
    panel->state().setFormat("LV2");
    const auto band = std::find_if(panel->visible().begin(), panel->visible().end(),
                                   [](const auto& row) { return row.uri == tq::testing::kBandEq; });
    ASSERT_NE(band, panel->visible().end());
    const PluginBrowserItem stale = *band;

    // Another plug-in of the same name at the row's index: the row adds nothing.
    std::vector<LV2PluginInfo> swapped = au.components;
    LV2PluginInfo other = swapped[std::size_t(*stale.auIndex)];
    other.uri = tq::testing::kLatencyDelay;
    swapped[std::size_t(*stale.auIndex)] = other;
    au.components = swapped;
    panel->add(stale);
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(studio->rack().empty());

    au.scan();
    const auto fresh = std::find_if(panel->visible().begin(), panel->visible().end(),
                                    [](const auto& row) { return row.uri == tq::testing::kBandEq; });
    ASSERT_NE(fresh, panel->visible().end());
    clickRow(*fresh);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && !studio->rack().empty(); }));
    ASSERT_TRUE(studio->rack().front().plugin);
    EXPECT_EQ(studio->rack().front().plugin->uri, tq::testing::kBandEq);
    EXPECT_EQ(studio->rackName(), "Custom rack");
    // The add opens the slot's editor; on the offscreen platform it says what it needs.
    ASSERT_TRUE(
        waitUntil([&] { return au.editors.count(studio->rack().front().id) > 0 && !studio->busy(); }));
}

// Through assistive technology: text set in the search filters the list as typing does, and a
// row's press adds its plug-in as a click does (a list row of Qt's own only toggles its selection).
TEST_F(PluginLibraryPanelTest, AssistiveTechnologySearchesAndAddsAsAUserDoes) {
    const auto band = std::find_if(panel->visible().begin(), panel->visible().end(),
                                   [](const auto& row) { return row.uri == tq::testing::kBandEq; });
    ASSERT_NE(band, panel->visible().end());
    const QString name = band->name;
    const std::size_t all = panel->visible().size();
    QAccessibleInterface* search = QAccessible::queryAccessibleInterface(panel->searchField());
    ASSERT_TRUE(search && search->editableTextInterface());
    search->editableTextInterface()->replaceText(0, search->textInterface()->characterCount(), name);
    EXPECT_EQ(panel->state().search(), name);
    EXPECT_LT(panel->visible().size(), all);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(panel->results());
    ASSERT_EQ(list->role(), QAccessible::List);
    QAccessibleInterface* row = nullptr;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->text(QAccessible::Name) == name) row = list->child(i);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(list->indexOfChild(row)), row);
    ASSERT_TRUE(row->actionInterface());
    ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && !studio->rack().empty(); }));
    ASSERT_TRUE(studio->rack().front().plugin);
    EXPECT_EQ(studio->rack().front().plugin->uri, tq::testing::kBandEq);

    search->editableTextInterface()->replaceText(0, search->textInterface()->characterCount(), QString());
    EXPECT_EQ(panel->state().search(), "");
    EXPECT_EQ(panel->visible().size(), all);
    ASSERT_TRUE(waitUntil([&] {
        return studio->rackPlugins().editors.count(studio->rack().front().id) > 0 && !studio->busy();
    }));
}

// From the keyboard alone: Tab goes from "Group by" to the list, which shows its current row; Down
// moves it, and Return or Space adds the row's plug-in as its plus does (Space is not Play / Pause
// there).
TEST_F(PluginLibraryPanelTest, TheKeyboardReachesTheListAndAddsTheCurrentRow) {
    panel->state().setFormat("LV2");
    QListView* list = panel->results();
    auto* grouping = panel->findChild<SegmentedControl*>();
    ASSERT_TRUE(grouping);
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    grouping->setFocus(Qt::TabFocusReason);
    const QImage unfocused = list->viewport()->grab().toImage();
    QTest::keyClick(grouping, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    ASSERT_EQ(list->currentIndex().row(), 0);
    EXPECT_NE(list->viewport()->grab().toImage(), unfocused);

    const auto rowOf = [&](const std::string& uri) {
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const auto found = std::find_if(panel->visible().begin(), panel->visible().end(), [&](const auto& row) {
                return row.uri == uri && row.name == list->model()->index(i, 0).data().toString();
            });
            if (found != panel->visible().end()) return i;
        }
        return -1;
    };
    const int band = rowOf(tq::testing::kBandEq);
    ASSERT_GE(band, 0);
    for (int i = 0; i < band; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex().row(), band);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->rack().size() == 1; }));
    ASSERT_TRUE(studio->rack().front().plugin);
    EXPECT_EQ(studio->rack().front().plugin->uri, tq::testing::kBandEq);
    ASSERT_TRUE(waitUntil([&] {
        return studio->rackPlugins().editors.count(studio->rack().front().id) > 0 && !studio->busy();
    }));

    // The rows are made again while the focus is elsewhere: the list comes back on its row.
    grouping->setFocus(Qt::TabFocusReason);
    emit studio->rackPlugins().changed();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(list->currentIndex().row(), band);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->rack().size() == 2; }));
    ASSERT_TRUE(studio->rack().back().plugin);
    EXPECT_EQ(studio->rack().back().plugin->uri, tq::testing::kBandEq);
    EXPECT_FALSE(studio->playing());
    ASSERT_TRUE(waitUntil([&] {
        return studio->rackPlugins().editors.count(studio->rack().back().id) > 0 && !studio->busy();
    }));
}

TEST_F(PluginLibraryPanelTest, TheRackBrowserFollowsItsManagerAndTheStudio) {
    RackPluginManager& au = studio->rackPlugins();
    RackPluginBrowser browser(au, *studio);
    browser.resize(650, 250);
    browser.show();
    EXPECT_EQ(browser.picker()->count(), int(au.components.size()));
    EXPECT_TRUE(browser.addButton()->isEnabled());
    save(browser, "rack-plugin-browser.png");

    std::vector<RackEffect> rack(12, RackEffect(EffectKind::eq));
    for (RackEffect& slot : rack)
        slot.id = Uuid::random();
    studio->setRack(rack);
    EXPECT_FALSE(browser.addButton()->isEnabled()) << "12 slots";
    rack.pop_back();
    studio->setRack(rack);
    EXPECT_TRUE(browser.addButton()->isEnabled()) << "11 slots";

    studio->setBusy(true);
    EXPECT_FALSE(browser.isEnabled());
    EXPECT_FALSE(browser.rescanButton()->isEnabled());
    studio->setBusy(false);

    // An empty list: no entries, nothing to add, a rescan still possible.
    au.components.clear();
    emit au.changed();
    EXPECT_EQ(browser.picker()->count(), 0);
    EXPECT_FALSE(browser.addButton()->isEnabled());
    EXPECT_TRUE(browser.rescanButton()->isEnabled());

    // Choosing in the picker chooses in the manager.
    au.scan();
    browser.picker()->setCurrentIndex(1);
    emit browser.picker()->activated(1);
    EXPECT_EQ(au.selected, 1);
}

TEST_F(PluginLibraryPanelTest, TheEditorWithoutAUIShowsItsMessageAndNoScrollArea) {
    RackPluginEditorModel model;
    model.message = "The plug-in editor needs an X11 display.";
    RackPluginEditor editor(model, *studio, "Band EQ");
    editor.resize(800, 300);
    editor.show();
    EXPECT_FALSE(editor.scrollArea()->isVisible());
    EXPECT_EQ(editor.messageLabel()->text(), model.message);
    studio->setBusy(true);
    EXPECT_FALSE(editor.isEnabled());
    studio->setBusy(false);
    save(editor, "rack-plugin-editor.png");
}

// Files being read have the cores first: a panel that appears while the studio is busy looks for
// the installed effects only once it is not.
TEST(PluginLibraryPanelFirstScan, WaitsWhileTheStudioIsBusy) {
    testsupport::ScratchFolder scratch{"tq-plugin-views."};
    const std::string folder = scratch.path() + "/vst3";
    std::filesystem::create_directories(folder);
    EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    EnvGuard path{"TQ_VST3_PATH", folder};
    std::filesystem::remove(vst3CataloguePath());
    Studio studio;
    studio.timer()->stop();
    studio.setBusy(true);
    PluginLibraryPanel panel(studio, studio.vstPlugins(), studio.rackPlugins());
    panel.resize(420, 420);
    panel.show();
    // Past the first paint and the half-second fallback.
    QTest::qWait(800);
    EXPECT_FALSE(studio.vstPlugins().scanning);
    EXPECT_FALSE(studio.rackPlugins().scanningInBackground());
    EXPECT_TRUE(studio.rackPlugins().components.empty());
    studio.setBusy(false);
    EXPECT_TRUE(waitUntil([&] {
        return !studio.rackPlugins().components.empty() && !studio.rackPlugins().scanningInBackground() &&
               !studio.vstPlugins().scanning;
    }));
}

} // namespace
