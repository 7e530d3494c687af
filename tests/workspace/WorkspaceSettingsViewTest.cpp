// The workspace customisation view and the appearance and shortcut settings: tab switches, sliders
// and flags writing the stored layout, saving and deleting workspaces, both forms, how the two
// tools open; the key fields going through setKey, reset and the theme.
#include "main/workspace/views/WorkspaceSettingsView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/WorkspacePresetMenu.hpp"
#include "main/workspace/views/WorkspaceToolsSettings.hpp"
#include "tests/support/TestSupport.hpp"

#include "BarFixture.hpp"
#include "Pictures.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSlider>
#include <QTest>

using namespace tq;

namespace {

using Tabs = std::vector<std::string>;

class Customisation : public BarFixture {
  protected:
    // The current layout as a second reader of the settings sees it.
    static std::optional<WorkspaceLayout> stored() {
        QSettings settings(applicationSettings().fileName(), applicationSettings().format());
        return WorkspaceLayout::decode(
            settings.value(WorkspacePreferences::workspaceKey).toByteArray().toStdString());
    }
    static QStringList names(QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && !action->text().isEmpty()) list << action->text();
        return list;
    }
    template <class W> static W* child(QWidget* root, const QString& name) {
        for (W* candidate : root->findChildren<W*>())
            if (candidate->accessibleName() == name && candidate->isVisibleTo(root)) return candidate;
        return nullptr;
    }
};

TEST_F(Customisation, TabSwitchesKeepOneTabAndMoveAHiddenSelection) {
    struct Case {
        const char* what;
        std::optional<Tabs> hidden;
        const char* selected;
        const char* tab;
        bool shown;
        std::optional<Tabs> hiddenAfter;
        const char* selectedAfter;
    };
    Tabs allButDirect;
    for (std::string_view t : WorkspaceLayout::toolTabs())
        if (t != "Direct") allButDirect.emplace_back(t);
    const Case cases[] = {
        {"hiding a tab", std::nullopt, "Effects", "Files", false, Tabs{"Files"}, "Effects"},
        {"the last visible tab stays", allButDirect, "Direct", "Direct", false, allButDirect, "Direct"},
        {"showing removes every copy", Tabs{"Files", "Timing", "Files"}, "Effects", "Files", true,
         Tabs{"Timing"}, "Effects"},
        {"hiding the dock's tab selects the first visible", std::nullopt, "Direct", "Direct", false,
         Tabs{"Direct"}, "Effects"},
        {"an unchanged list is still stored", std::nullopt, "Effects", "Files", true, Tabs{}, "Effects"},
    };
    for (const Case& c : cases) {
        preferences().setValue(WorkspaceLayout{});
        preferences().update([&](WorkspaceLayout& l) { l.hiddenTabs = c.hidden; });
        tools().setTab(c.selected);
        WorkspaceSettingsView::setTabShown(preferences(), tools(), c.tab, c.shown);
        EXPECT_EQ(layout().hiddenTabs, c.hiddenAfter) << c.what;
        EXPECT_EQ(tools().tab(), c.selectedAfter) << c.what;
        ASSERT_TRUE(stored()) << c.what;
        EXPECT_EQ(stored()->hiddenTabs, c.hiddenAfter) << c.what;
        if (std::string(c.selected) != c.selectedAfter) {
            EXPECT_EQ(layout().toolTab, std::optional<std::string>(c.selectedAfter)) << c.what;
        }
    }
    EXPECT_EQ(WorkspaceSettingsView::readout(0.65, 1), "65%");
    EXPECT_EQ(WorkspaceSettingsView::readout(0.86, 1), "86%");
    EXPECT_EQ(WorkspaceSettingsView::readout(70, 220), "70 pt");
    EXPECT_EQ(WorkspaceSettingsView::tabLabel("Effects"), "Rack effects");
}

TEST_F(Customisation, WindowFormWritesTheLayoutAndFollowsIt) {
    WorkspaceSettingsView view;
    view.resize(610, 700);
    view.show();
    ASSERT_FALSE(view.compact());

    // A slider assigns (and stores) at every movement; its read-out follows.
    auto* opacity = child<QSlider>(&view, "Panel opacity");
    ASSERT_NE(opacity, nullptr);
    opacity->setValue(0);
    EXPECT_DOUBLE_EQ(layout().opacity, 0.65);
    EXPECT_DOUBLE_EQ(stored()->opacity, 0.65);
    EXPECT_EQ(child<QLabel>(&view, "Panel opacity value")->text(), "65%");
    child<QSlider>(&view, "Spectrum height")->setValue(opacity->maximum());
    EXPECT_DOUBLE_EQ(layout().spectrumHeight, 220);

    // An absent flag shows its fallback; switching writes a present value.
    auto* overview = child<QCheckBox>(&view, "Show waveform overview");
    auto* together = child<QCheckBox>(&view, "Show all enabled Direct modules together");
    ASSERT_FALSE(layout().showOverview);
    EXPECT_TRUE(overview->isChecked());
    EXPECT_FALSE(together->isChecked());
    overview->click();
    EXPECT_EQ(stored()->showOverview, std::optional<bool>(false));

    // Tab switches hide and show tabs in the stored layout.
    child<QCheckBox>(&view, "Rack effects")->click();
    EXPECT_EQ(stored()->hiddenTabs, std::optional<Tabs>(Tabs{"Effects"}));
    EXPECT_EQ(tools().tab(), "Direct") << "the dock's hidden tab gave way";

    // A change made elsewhere shows at once.
    preferences().preset("Editing");
    EXPECT_FALSE(child<QCheckBox>(&view, "Show dynamic section")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&view, "Rack effects")->isChecked());
    EXPECT_EQ(child<QLabel>(&view, "Spectrum height value")->text(), "70 pt");

    // Reset view gives the base job layout, not a default-made one.
    QTest::mouseClick(button(&view, "Reset view"), Qt::LeftButton);
    EXPECT_EQ(layout(), WorkspacePreferences::jobLayout("Default"));
    EXPECT_NE(layout(), WorkspaceLayout{});
    EXPECT_EQ(layout().toolTab, std::optional<std::string>("Direct"));
    const QImage picture = pictures::grab(view, workspaceColor(), "workspace-settings-window");
    EXPECT_TRUE(pictures::near(picture.pixelColor(2, picture.height() - 3), workspaceColor()));
}

TEST_F(Customisation, SavingAndDeletingWorkspacesReachBothMenusAndStorage) {
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.textAnswers = {QStringLiteral("  Voice  "), QStringLiteral("Alpha")};
    WorkspaceSettingsView view;
    view.show();
    QTest::mouseClick(button(&view, "Save workspace…"), Qt::LeftButton);
    QTest::mouseClick(button(&view, "Save workspace…"), Qt::LeftButton);
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_EQ(dialogs.prompts[0].initialText, "My workspace");

    WorkspacePresetMenu presets;
    emit presets.aboutToShow();
    emit view.deleteMenu()->aboutToShow();
    EXPECT_EQ(names(view.deleteMenu()), QStringList({"Alpha", "Voice"}));
    EXPECT_TRUE(names(&presets).contains("Voice"));
    EXPECT_TRUE(names(&presets).contains("Customise workspace…"));
    for (QAction* action : view.deleteMenu()->actions())
        if (action->text() == "Voice") action->trigger();
    emit presets.aboutToShow();
    emit view.deleteMenu()->aboutToShow();
    EXPECT_EQ(names(view.deleteMenu()), QStringList({"Alpha"}));
    EXPECT_FALSE(names(&presets).contains("Voice"));
    WorkspacePreferences reread(&applicationSettings());
    EXPECT_EQ(reread.saved().count("Voice"), 0u);
    EXPECT_EQ(reread.saved().count("Alpha"), 1u);
    preferences().setSaved({});
    preferences().persistSaved();
}

TEST_F(Customisation, TheDockShowsTheCompactFormWithTheSameControls) {
    auto* view = new WorkspaceSettingsView;
    QWidget host;
    auto* layoutBox = new QVBoxLayout(&host);
    layoutBox->addWidget(view);
    setCompactTool(view, true);
    EXPECT_TRUE(view->compact()) << "the flag set after construction is followed";
    host.resize(1100, 240);
    host.show();
    for (const char* name :
         {"Workspace", "Save workspace…", "Delete saved workspace", "Reset view", "Appearance & shortcuts…"})
        EXPECT_NE(button(view, name), nullptr) << name;
    auto* files = child<QCheckBox>(view, "Files");
    ASSERT_NE(files, nullptr);
    files->click();
    EXPECT_EQ(layout().hiddenTabs, std::optional<Tabs>(Tabs{"Files"}));
    pictures::grab(host, workspaceColor(), "workspace-settings-compact");
}

TEST_F(Customisation, ToolsOpenInTheDockOrInOneReusedWindow) {
    // Without a dock, the tool has one window that a second opening brings forward.
    auto docked = std::exchange(ToolWindows::shared().presentDocked, nullptr);
    QWidget* first = showWorkspaceCustomisation(610, 560);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Lorvane Brindlewick · Workspace customisation");
    EXPECT_EQ(showWorkspaceCustomisation(), first);
    QWidget* appearance = showAppearanceAndShortcuts();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(appearance->windowTitle(), "Lorvane Brindlewick · Appearance & shortcuts");
    ToolWindows::shared().presentDocked = docked;

    // With the dock, both land in its selected tab in their compact forms.
    DynamicWorkspaceDock dock(*studio);
    dock.resize(1100, 300);
    tools().setTab("Files");
    EXPECT_EQ(showWorkspaceCustomisation(), nullptr);
    auto* panel = qobject_cast<EmbeddedToolPanel*>(dock.content());
    ASSERT_NE(panel, nullptr);
    auto* view = qobject_cast<WorkspaceSettingsView*>(panel->body());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->compact());
    QTest::mouseClick(button(view, "Appearance & shortcuts…"), Qt::LeftButton);
    QCoreApplication::processEvents();
    panel = qobject_cast<EmbeddedToolPanel*>(dock.content());
    ASSERT_NE(panel, nullptr);
    auto* settings = qobject_cast<WorkspaceToolsSettings*>(panel->body());
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->compact());
    EXPECT_EQ(EmbeddedToolState::shared().item("Files")->title, "Appearance & shortcuts");
}

class ShortcutSettings : public BarFixture {};

TEST_F(ShortcutSettings, KeyFieldsGoThroughSetKeyAndShowWhatIsStored) {
    WorkspaceToolsSettings view;
    view.resize(WorkspaceToolsSettings::preferredWidth, WorkspaceToolsSettings::preferredHeight);
    view.show();
    for (const QString& action : WorkspaceTools::actions()) {
        ASSERT_NE(view.keyField(action), nullptr) << action.toStdString();
        EXPECT_TRUE(view.keyField(action)->text().isEmpty());
        EXPECT_EQ(view.keyField(action)->placeholderText(), "—");
    }
    QLineEdit* stop = view.keyField("Stop");
    QTest::keyClicks(stop, "S");
    EXPECT_EQ(tools().bindings().at("Stop"), "s");
    EXPECT_EQ(stop->text(), "s");
    QTest::keyClicks(stop, "x");
    EXPECT_EQ(tools().bindings().at("Stop"), "s") << "two letters are refused";
    EXPECT_EQ(stop->text(), "s");
    EXPECT_EQ(view.status()->text(), "Use one letter A–Z, or leave blank.");
    QTest::keyClicks(view.keyField("Open"), "s");
    EXPECT_EQ(view.status()->text(), "That key is assigned to another action.");
    EXPECT_TRUE(view.keyField("Open")->text().isEmpty());
    QTest::keyClicks(view.keyField("Undo"), "u");
    const QString before = view.status()->text();

    // Reset clears every field at once and leaves the status line.
    QTest::mouseClick(button(&view, "Reset custom keys"), Qt::LeftButton);
    EXPECT_TRUE(tools().bindings().empty());
    for (const QString& action : WorkspaceTools::actions())
        EXPECT_TRUE(view.keyField(action)->text().isEmpty());
    EXPECT_EQ(view.status()->text(), before);

    view.themePicker()->activated(2);
    EXPECT_EQ(tools().theme(), "Midnight");
    EXPECT_EQ(view.themePicker()->currentText(), "Midnight");
    tools().setTheme("Graphite");
    EXPECT_EQ(view.themePicker()->currentText(), "Graphite");
    tools().setTheme("Slate");
    QTest::keyClicks(view.keyField("Play / pause"), "p");
    const QImage picture = pictures::grab(view, panel(), "workspace-tools-settings");
    EXPECT_TRUE(pictures::near(picture.pixelColor(3, 3), panel()));
}

TEST_F(ShortcutSettings, CompactFormIsFourRowsFilledColumnByColumnAndExportsTheProfile) {
    WorkspaceToolsSettings view;
    setCompactTool(&view, true);
    ASSERT_TRUE(view.compact());
    view.resize(1000, 200);
    view.show();
    // Cells of the 16 actions: rows 0-3, filled down the first column first.
    std::set<std::pair<int, int>> cells;
    for (int index = 0; index < 16; ++index)
        cells.insert(WorkspaceToolsSettings::compactCell(index));
    EXPECT_EQ(cells.size(), 16u);
    EXPECT_EQ(WorkspaceToolsSettings::compactCell(3), std::make_pair(3, 0));
    EXPECT_EQ(WorkspaceToolsSettings::compactCell(4), std::make_pair(0, 1));
    QLineEdit* open = view.keyField("Open");
    QLineEdit* stop = view.keyField("Stop");
    QLineEdit* save = view.keyField("Save session");
    QLineEdit* exporting = view.keyField("Export");
    EXPECT_EQ(open->mapTo(&view, QPoint()).x(), stop->mapTo(&view, QPoint()).x()) << "same column";
    EXPECT_LT(stop->mapTo(&view, QPoint()).y(), open->mapTo(&view, QPoint()).y());
    EXPECT_GT(exporting->mapTo(&view, QPoint()).x(), save->mapTo(&view, QPoint()).x())
        << "fifth starts column 2";
    EXPECT_NE(button(&view, "Reset keys"), nullptr);
    QTest::keyClicks(view.keyField("Undo"), "z");
    pictures::grab(view, panel(), "workspace-tools-settings-compact");

    testsupport::ScratchFolder folder("tq-profile.");
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.saveAnswers.push_back(QString::fromStdString(folder.file("mine.json")));
    QTest::mouseClick(button(&view, "Export profile…"), Qt::LeftButton);
    EXPECT_EQ(view.status()->text(), "Workspace profile exported.");
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].suggestedName, "Brindlewick-workspace.json");
    tools().setBindings({});
    dialogs.openAnswers.push_back(QStringList(QString::fromStdString(folder.file("mine.json"))));
    QTest::mouseClick(button(&view, "Import profile…"), Qt::LeftButton);
    EXPECT_EQ(tools().bindings().at("Undo"), "z");
    EXPECT_EQ(view.keyField("Undo")->text(), "z");
}

} // namespace
