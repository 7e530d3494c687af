// Sidebar heights from the preference and the available height, and divider moves.
#include "main/workspace/SidebarSizing.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace sizing = tq::SidebarSizing;
using SidebarSizingHeights = std::vector<double>;

namespace {

TEST(SidebarSizing, FitsTheDefaultsToTheAvailableHeight) {
    const std::pair<double, SidebarSizingHeights> cases[] = {
        {600, {180, 280, 140}}, {270, {90, 110, 70}},
        {0, {90, 110, 70}},     {std::numeric_limits<double>::quiet_NaN(), {90, 110, 70}},
        {930, {270, 450, 210}},
    };
    for (const auto& [available, expected] : cases)
        EXPECT_EQ(sizing::fit(available, std::nullopt), expected) << available;
    for (double available : {270.0, 300.0, 420.0, 650.0, 1200.0, 100.0}) {
        const SidebarSizingHeights heights = sizing::fit(available, std::nullopt);
        EXPECT_EQ(heights[0] + heights[1] + heights[2], std::max(available, 270.0));
    }
}

TEST(SidebarSizing, IgnoresInvalidPreferencesAndSharesExtraByPreferredExcess) {
    const SidebarSizingHeights none = sizing::fit(700, std::nullopt);
    EXPECT_EQ(sizing::fit(700, SidebarSizingHeights{200, 300}), none);
    EXPECT_EQ(sizing::fit(700, SidebarSizingHeights{200, std::numeric_limits<double>::infinity(), 100}), none);
    // All at their minimums: no excess to share by, so the defaults' shares are used.
    EXPECT_EQ(sizing::fit(700, SidebarSizingHeights{90, 110, 70}), none);
    EXPECT_EQ(sizing::fit(700, SidebarSizingHeights{10, 20, 30}), none);
    // A preference that fills the height comes back as it is.
    EXPECT_EQ(sizing::fit(600, SidebarSizingHeights{300, 150, 150}), (SidebarSizingHeights{300, 150, 150}));
}

TEST(SidebarSizing, DragMovesOneBoundaryWithinTheNeighboursMinimums) {
    const SidebarSizingHeights start{180, 280, 140};
    EXPECT_EQ(sizing::drag(start, 0, 10000), (SidebarSizingHeights{350, 110, 140}));
    EXPECT_EQ(sizing::drag(start, 0, -10000), (SidebarSizingHeights{90, 370, 140}));
    EXPECT_EQ(sizing::drag(start, 1, 45), (SidebarSizingHeights{180, 325, 95}));
    EXPECT_EQ(sizing::drag(start, 2, 45), start);
    EXPECT_EQ(sizing::drag(start, 0, std::numeric_limits<double>::quiet_NaN()), start);
    EXPECT_EQ(sizing::drag(SidebarSizingHeights{1, 2}, 0, 5), (SidebarSizingHeights{1, 2}));
    // The result fed back into fit at the same height stays put.
    for (const SidebarSizingHeights& dragged : {sizing::drag(start, 0, 77), sizing::drag(start, 1, -33)})
        EXPECT_EQ(sizing::fit(600, dragged), dragged);
}

} // namespace
