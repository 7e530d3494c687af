// Workspace tools state, the theme colours it selects, and the hover-definitions switch.
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/ThemeColors.hpp"

#include "SettingsFile.hpp"

#include <QVariantMap>

#include <gtest/gtest.h>

using tq::WorkspaceTools;

namespace {

TEST(WorkspaceTools, DefaultsWithNothingStored) {
    SettingsFile file;
    auto settings = file.open();
    WorkspaceTools tools(settings.get());
    EXPECT_EQ(tools.tab(), "Effects");
    EXPECT_EQ(tools.theme(), "Slate");
    EXPECT_TRUE(tools.bindings().empty());
    EXPECT_FALSE(tools.message().isEmpty());
}

TEST(WorkspaceTools, ReadsStoredValuesAndFallsBackOnWrongTypes) {
    SettingsFile file;
    auto settings = file.open();
    settings->setValue(WorkspaceTools::tabKey, "Stereo");
    settings->setValue(WorkspaceTools::themeKey, QVariantList{1, 2});
    QVariantMap keys{{"cut", "x"}, {"copy", 3}, {"paste", "v"}};
    settings->setValue(WorkspaceTools::keysKey, keys);
    settings->sync();
    auto reread = file.open();
    WorkspaceTools tools(reread.get());
    EXPECT_EQ(tools.tab(), "Spectrum");
    EXPECT_EQ(tools.theme(), "Slate");
    // One value that is not text costs only that binding.
    EXPECT_EQ(tools.bindings(), (WorkspaceTools::Bindings{{"cut", "x"}, {"paste", "v"}}));
}

TEST(WorkspaceTools, AssignmentsAreWrittenThrough) {
    SettingsFile file;
    auto settings = file.open();
    WorkspaceTools tools(settings.get());
    tools.setTab("Timing");
    tools.setTheme("Graphite");
    tools.setBindings({{"cut", "x"}});
    settings->sync();
    auto reread = file.open();
    WorkspaceTools second(reread.get());
    EXPECT_EQ(second.tab(), "Timing");
    EXPECT_EQ(second.theme(), "Graphite");
    EXPECT_EQ(second.bindings(), (WorkspaceTools::Bindings{{"cut", "x"}}));
}

TEST(ThemeColours, LookUpTheThemeByExactNameAndFollowTheSharedTools) {
    auto grey = [](double level) { return QColor::fromRgbF(level, level, level); };
    struct Case {
        const char* theme;
        QColor panel, workspace;
    };
    const Case cases[] = {
        {"Graphite", grey(0.12), grey(0.055)},
        {"Midnight", QColor::fromRgbF(0.075, 0.1, 0.17), QColor::fromRgbF(0.025, 0.04, 0.09)},
        {"Slate", QColor::fromRgbF(0.1, 0.13, 0.15), QColor::fromRgbF(0.045, 0.06, 0.075)},
        {"", QColor::fromRgbF(0.1, 0.13, 0.15), QColor::fromRgbF(0.045, 0.06, 0.075)},
        {"graphite", QColor::fromRgbF(0.1, 0.13, 0.15), QColor::fromRgbF(0.045, 0.06, 0.075)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tq::themePanel(c.theme), c.panel) << c.theme;
        EXPECT_EQ(tq::themeWorkspace(c.theme), c.workspace) << c.theme;
    }
    const QColor accent = tq::accent(), text = tq::textColor();
    WorkspaceTools::shared().setTheme("Midnight");
    EXPECT_EQ(tq::panel(), cases[1].panel);
    EXPECT_EQ(tq::workspaceColor(), cases[1].workspace);
    WorkspaceTools::shared().setTheme("Slate");
    EXPECT_EQ(tq::panel(), cases[2].panel);
    EXPECT_EQ(tq::accent(), accent);
    EXPECT_EQ(tq::textColor(), text);
    EXPECT_EQ(tq::WorkbenchPalette::category(tq::EffectCategory::modulation),
              tq::WorkbenchPalette::category(tq::EffectCategory::plugins));
    EXPECT_EQ(tq::WorkbenchPalette::category(tq::EffectCategory::equalization),
              tq::WorkbenchPalette::files());
}

TEST(HoverDefinitions, OnUnlessAStoredBooleanSaysOff) {
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), true},        {QVariant(false), false}, {QVariant(true), true},
        {QVariant("maybe"), true}, {QVariant(0), true},
    };
    for (const auto& [stored, expected] : cases) {
        SettingsFile file;
        {
            auto settings = file.open();
            if (stored.isValid()) settings->setValue(tq::HoverDefinitions::key, stored);
        }
        auto settings = file.open();
        tq::HoverDefinitions definitions(settings.get());
        EXPECT_EQ(definitions.enabled(), expected) << stored.toString().toStdString();
    }
    SettingsFile file;
    auto settings = file.open();
    tq::HoverDefinitions definitions(settings.get());
    definitions.setEnabled(false);
    settings->sync();
    auto reread = file.open();
    EXPECT_FALSE(tq::HoverDefinitions(reread.get()).enabled());
}

} // namespace
