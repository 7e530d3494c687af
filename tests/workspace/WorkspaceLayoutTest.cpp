// The stored workspace layout: tab order, validation and its JSON form.
#include "main/workspace/WorkspaceLayout.hpp"

#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tq::WorkspaceLayout;
using Tabs = std::vector<std::string>;

namespace {

const Tabs defaultOrder{"Direct", "Effects", "Spectrum", "Metadata", "Loudness", "Edit",
                        "Repair", "Timing",  "Spatial",  "Files",    "Commands"};

TEST(WorkspaceLayout, OrderedTabsHoldEveryTabOnceAndVisibleTabsAreNeverEmpty) {
    WorkspaceLayout layout;
    EXPECT_EQ(layout.orderedTabs(), defaultOrder);
    EXPECT_EQ(layout.visibleTabs(), defaultOrder);

    layout.tabOrder = Tabs{"Direct", "Direct", "Unknown"};
    layout.hiddenTabs = defaultOrder;
    EXPECT_EQ(layout.orderedTabs(), defaultOrder);
    EXPECT_EQ(layout.visibleTabs(), Tabs{"Direct"});

    layout.tabOrder = Tabs{"Files", "Stereo"};
    layout.hiddenTabs = Tabs{"Edit"};
    const Tabs ordered = layout.orderedTabs();
    EXPECT_EQ(ordered[0], "Files");
    EXPECT_EQ(ordered[1], "Spectrum");
    EXPECT_EQ(ordered.size(), 11u);
    EXPECT_EQ(layout.visibleTabs().size(), 10u);
}

TEST(WorkspaceLayout, MoveTabLandsAfterTheTargetToTheRightAndBeforeItToTheLeft) {
    WorkspaceLayout layout;
    layout.moveTab("Direct", "Spectrum");
    EXPECT_EQ(layout.tabOrder, (Tabs{"Effects", "Spectrum", "Direct", "Metadata", "Loudness", "Edit",
                                     "Repair", "Timing", "Spatial", "Files", "Commands"}));
    layout.moveTab("Direct", "Effects");
    EXPECT_EQ(layout.tabOrder, defaultOrder);

    // Onto itself or with an unknown name nothing changes, not even an absent order.
    WorkspaceLayout untouched;
    untouched.moveTab("Edit", "Edit");
    untouched.moveTab("Edit", "Nowhere");
    untouched.moveTab("Stereo", "Edit");
    EXPECT_FALSE(untouched.tabOrder);
}

TEST(WorkspaceLayout, ValidateRepairsStoredValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case {
        double leftWidth, rackWidth, libraryHeight, spectrumHeight, opacity;
        double expectLeft, expectRack, expectLibrary, expectSpectrum, expectOpacity;
    };
    const Case cases[] = {
        {nan, 100, 1000, -inf, 10, 190, 290, 460, 90, 1},
        {200, 400, 300, 100, 0.7, 200, 400, 300, 100, 0.7},
        {1, inf, nan, 1e9, -1, 180, 320, 280, 220, 0.65},
    };
    for (const Case& c : cases) {
        WorkspaceLayout layout;
        layout.leftWidth = c.leftWidth;
        layout.rackWidth = c.rackWidth;
        layout.libraryHeight = c.libraryHeight;
        layout.spectrumHeight = c.spectrumHeight;
        layout.opacity = c.opacity;
        layout.validate();
        EXPECT_EQ(layout.leftWidth, c.expectLeft);
        EXPECT_EQ(layout.rackWidth, c.expectRack);
        EXPECT_EQ(layout.libraryHeight, c.expectLibrary);
        EXPECT_EQ(layout.spectrumHeight, c.expectSpectrum);
        EXPECT_EQ(layout.opacity, c.expectOpacity);
        EXPECT_EQ(layout.tabOrder, defaultOrder);
    }
}

TEST(WorkspaceLayout, ValidateKeepsOnlyThreeFiniteSidebarHeightsWithinTheirLimits) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::vector<double>, std::optional<std::vector<double>>> cases[] = {
        {{10, 10, 10}, std::vector<double>{90, 110, 70}},
        {{1e9, 200, 80}, std::vector<double>{10000, 200, 80}},
        {{200, 300}, std::nullopt},
        {{200, inf, 100}, std::nullopt},
        {{100, 200, 300, 400}, std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        WorkspaceLayout layout;
        layout.sidebarHeights = stored;
        layout.validate();
        EXPECT_EQ(layout.sidebarHeights, expected);
    }
}

TEST(WorkspaceLayout, ValidateTurnsTheOlderStereoTabIntoAVisibleSpectrum) {
    WorkspaceLayout layout;
    layout.toolTab = "Stereo";
    layout.tabOrder = Tabs{"Stereo", "Spectrum", "Effects"};
    layout.hiddenTabs = Tabs{"Spectrum", "Stereo", "Bogus", "Edit", "Edit"};
    layout.waveMode = "Anything";
    layout.validate();
    EXPECT_EQ(layout.toolTab, "Spectrum");
    EXPECT_EQ(layout.hiddenTabs, (Tabs{"Edit", "Edit"}));
    const Tabs ordered = layout.orderedTabs();
    EXPECT_EQ(std::count(ordered.begin(), ordered.end(), "Spectrum"), 1);
    EXPECT_EQ(std::count(ordered.begin(), ordered.end(), "Stereo"), 0);
    EXPECT_EQ(ordered.front(), "Spectrum");
    const Tabs visible = layout.visibleTabs();
    EXPECT_NE(std::find(visible.begin(), visible.end(), "Spectrum"), visible.end());
    EXPECT_EQ(layout.waveMode, "Anything"); // not checked
}

TEST(WorkspaceLayout, DecodesTheRequiredMembersAloneAndRefusesAnyMissingOrWronglyTyped) {
    const std::string required =
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,)"
        R"("libraries":true,"labels":true,"opacity":0.86})";
    auto layout = WorkspaceLayout::decode(required);
    ASSERT_TRUE(layout);
    EXPECT_EQ(*layout, WorkspaceLayout());
    EXPECT_EQ(layout->visibleTabs().size(), 11u);

    const std::string broken[] = {
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,"labels":true})",
        R"({"leftWidth":"190","rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,"labels":true,"opacity":0.86})",
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":1,"labels":true,"opacity":0.86})",
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,"labels":true,"opacity":0.86,"tabOrder":["Edit",3]})",
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,"labels":true,"opacity":0.86,"customKeys":{"cut":1}})",
        R"([1,2,3])",
        "not json",
    };
    for (const std::string& text : broken)
        EXPECT_FALSE(WorkspaceLayout::decode(text)) << text;
}

TEST(WorkspaceLayout, EncodesMembersInDeclaredOrderAndRoundTrips) {
    WorkspaceLayout layout;
    layout.customKeys = std::map<std::string, std::string>{{"cut", "x"}};
    layout.themeName = "Midnight";
    layout.sidebarHeights = std::vector<double>{100, 200, 300};
    layout.toolTab = "Edit";
    layout.showRack = false;
    const std::optional<std::string> text = layout.encode();
    ASSERT_TRUE(text);
    EXPECT_EQ(WorkspaceLayout::decode(*text), layout);

    // An independent reader sees the members in the declared order.
    tq::testsupport::ScratchFolder folder;
    tq::testsupport::writeFile(folder.file("layout.json"), *text);
    const auto keys = tq::testsupport::runProcess({"jq", "-c", "keys_unsorted", folder.file("layout.json")});
    EXPECT_EQ(keys.output,
              R"(["leftWidth","rackWidth","libraryHeight","spectrumHeight","libraries","labels",)"
              R"("opacity","toolTab","showRack","sidebarHeights","themeName","customKeys"])"
              "\n");

    WorkspaceLayout infinite;
    infinite.opacity = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(infinite.encode());
}

} // namespace
