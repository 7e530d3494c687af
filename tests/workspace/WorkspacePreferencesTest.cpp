// Workspace preferences over a private settings file: persistence, jobs, fit, saving and naming.
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include "SettingsFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using tq::WorkspaceLayout;
using tq::WorkspacePreferences;

namespace {

class Preferences : public ::testing::Test {
  protected:
    SettingsFile file;
    std::unique_ptr<QSettings> settings = file.open();
    tq::WorkspaceTools tools{settings.get()};
};

TEST_F(Preferences, EveryAssignmentIsStoredAndASecondInstanceAgrees) {
    WorkspacePreferences first(settings.get(), &tools);
    EXPECT_FALSE(settings->contains(WorkspacePreferences::workspaceKey)); // loading writes nothing
    first.update([](WorkspaceLayout& layout) {
        layout.leftWidth = 250;
        layout.hiddenTabs = std::vector<std::string>{"Files"};
    });
    settings->sync();
    auto other = file.open();
    tq::WorkspaceTools otherTools(other.get());
    WorkspacePreferences second(other.get(), &otherTools);
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(second.value().leftWidth, 250);
}

TEST_F(Preferences, TheSameLayoutAgainLeavesTheFileUnwritten) {
    // The window's start assigns the layout it read; rewriting the file for it would put a sync
    // to disk before the window's first frame.
    WorkspacePreferences preferences(settings.get(), &tools);
    preferences.update([](WorkspaceLayout& layout) { layout.leftWidth = 250; });
    settings->sync();
    ASSERT_TRUE(std::filesystem::remove(file.path()));
    preferences.setValue(preferences.value());
    settings->sync();
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    preferences.update([](WorkspaceLayout& layout) { layout.leftWidth = 260; });
    settings->sync();
    EXPECT_TRUE(std::filesystem::exists(file.path()));
    EXPECT_EQ(WorkspacePreferences(file.open().get(), &tools).value().leftWidth, 260);
}

TEST_F(Preferences, UnreadableCurrentLayoutFallsBackToTheDefaultsSilently) {
    for (const QVariant& stored :
         {QVariant(QByteArray("{not json")), QVariant(QByteArray(R"({"leftWidth":200})")), QVariant(42)}) {
        settings->setValue(WorkspacePreferences::workspaceKey, stored);
        WorkspacePreferences preferences(settings.get(), &tools);
        WorkspaceLayout expected;
        expected.validate();
        EXPECT_EQ(preferences.value(), expected);
        EXPECT_EQ(settings->value(WorkspacePreferences::workspaceKey), stored); // untouched until assigned
    }
}

TEST_F(Preferences, EveryJobSelectsAVisibleTab) {
    ASSERT_EQ(WorkspacePreferences::jobs().size(), 9u);
    WorkspacePreferences preferences(nullptr, &tools);
    for (const std::string& job : WorkspacePreferences::jobs()) {
        preferences.preset(job);
        const auto visible = preferences.value().visibleTabs();
        ASSERT_TRUE(preferences.value().toolTab) << job;
        EXPECT_NE(std::find(visible.begin(), visible.end(), *preferences.value().toolTab), visible.end())
            << job;
    }
    preferences.preset("Editing");
    EXPECT_FALSE(preferences.value().libraries);
    preferences.preset("Analysis"); // the other name of "Analysing"
    EXPECT_EQ(preferences.value(), WorkspacePreferences::jobLayout("Analysing"));
    preferences.preset("No such job");
    EXPECT_EQ(preferences.value(), WorkspacePreferences::jobLayout("Default"));
}

TEST_F(Preferences, FitNarrowsTheSideColumnsOnly) {
    WorkspacePreferences preferences(nullptr, &tools);
    preferences.update([](WorkspaceLayout& layout) {
        layout.leftWidth = 340;
        layout.rackWidth = 470;
    });
    preferences.fit(1080);
    EXPECT_EQ(preferences.value().leftWidth, 180);
    EXPECT_EQ(preferences.value().rackWidth, 445);

    WorkspacePreferences wide(nullptr, &tools);
    const WorkspaceLayout before = wide.value();
    wide.fit(2000);
    EXPECT_EQ(wide.value(), before);

    WorkspacePreferences narrow(nullptr, &tools), minimum(nullptr, &tools);
    narrow.fit(500);
    minimum.fit(1080);
    EXPECT_EQ(narrow.value(), minimum.value());
}

TEST_F(Preferences, SaveTrimsTheNameRecordsTheToolsAndSurvivesASecondInstance) {
    tools.setTheme("Midnight");
    tools.setTab("Loudness");
    tools.setBindings({{QStringLiteral("cut"), QStringLiteral("x")}});
    WorkspacePreferences preferences(settings.get(), &tools);
    preferences.save("  Custom \n");
    preferences.save(" \t\n");
    ASSERT_EQ(preferences.saved().size(), 1u);
    const WorkspaceLayout& saved = preferences.saved().at("Custom");
    EXPECT_EQ(saved.themeName, "Midnight");
    EXPECT_EQ(saved.toolTab, "Loudness");
    EXPECT_EQ(saved.customKeys, (std::map<std::string, std::string>{{"cut", "x"}}));

    settings->sync();
    auto other = file.open();
    WorkspacePreferences second(other.get(), &tools);
    EXPECT_EQ(second.saved().at("Custom"), saved);
    EXPECT_EQ(second.value(), preferences.value());

    // A saved name wins over the job of the same name.
    preferences.save("Editing");
    preferences.preset("Editing");
    EXPECT_TRUE(preferences.value().libraries);

    auto remaining = preferences.saved();
    remaining.erase("Custom");
    preferences.setSaved(remaining);
    preferences.persistSaved();
    settings->sync();
    auto third = file.open();
    EXPECT_EQ(WorkspacePreferences(third.get(), &tools).saved().count("Custom"), 0u);
}

TEST_F(Preferences, OneUnreadableSavedLayoutKeepsTheOthersAndTheStoredBytes) {
    const QByteArray stored =
        R"({"Good":{"leftWidth":300,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,)"
        R"("labels":true,"opacity":0.9},"Bad":{"leftWidth":"wide"}})";
    settings->setValue(WorkspacePreferences::layoutsKey, stored);
    WorkspacePreferences preferences(settings.get(), &tools);
    ASSERT_EQ(preferences.saved().size(), 1u);
    EXPECT_EQ(preferences.saved().at("Good").leftWidth, 300);

    preferences.save("New");
    EXPECT_EQ(settings->value(WorkspacePreferences::unreadableKey).toByteArray(), stored);
    preferences.save("Newer");
    EXPECT_EQ(settings->value(WorkspacePreferences::unreadableKey).toByteArray(), stored);
    settings->sync();
    auto other = file.open();
    const auto reread = WorkspacePreferences(other.get(), &tools).saved();
    EXPECT_EQ(reread.size(), 3u);
    EXPECT_EQ(reread.count("Good"), 1u);

    // A map that is not JSON at all is kept the same way.
    SettingsFile another;
    auto garbled = another.open();
    garbled->setValue(WorkspacePreferences::layoutsKey, QByteArray("{truncated"));
    WorkspacePreferences fresh(garbled.get(), &tools);
    EXPECT_TRUE(fresh.saved().empty());
    fresh.save("Only");
    EXPECT_EQ(garbled->value(WorkspacePreferences::unreadableKey).toByteArray(), QByteArray("{truncated"));
}

TEST_F(Preferences, PromptSaveAsksForANameAndConfirmsAReplacement) {
    tq::ScriptedDialogs dialogs;
    tq::DialogsScope scope(dialogs);
    WorkspacePreferences preferences(nullptr, &tools);

    dialogs.textAnswers = {QStringLiteral("  Mastering desk "), std::nullopt,
                           QStringLiteral("Mastering desk"), QStringLiteral("Mastering desk")};
    dialogs.alertAnswers = {1, 0}; // Cancel the first replacement, accept the second
    preferences.promptSave();
    ASSERT_EQ(preferences.saved().count("Mastering desk"), 1u);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].alert.message, "Save workspace");
    EXPECT_EQ(dialogs.prompts[0].initialText, "My workspace");
    EXPECT_EQ(dialogs.prompts[0].alert.buttons, (QStringList{"Save", "Cancel"}));

    preferences.promptSave(); // cancelled: nothing asked further
    EXPECT_TRUE(dialogs.alerts.empty());

    preferences.update([](WorkspaceLayout& layout) { layout.leftWidth = 222; });
    preferences.promptSave(); // replacement refused
    EXPECT_EQ(preferences.saved().at("Mastering desk").leftWidth, 190);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Replace saved workspace ‘Mastering desk’?");
    preferences.promptSave(); // replaced
    EXPECT_EQ(preferences.saved().at("Mastering desk").leftWidth, 222);
}

} // namespace
