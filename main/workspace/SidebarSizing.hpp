#pragma once
// SidebarSizing: the heights of the left sidebar's three panels (Files, Edit / Process, History)
// from the stored preference and the available height, and the move of one divider. Pure
// functions; any thread.
#include <array>
#include <optional>
#include <vector>

namespace tq::SidebarSizing {

inline constexpr std::array<double, 3> minimum{90, 110, 70};
inline constexpr std::array<double, 3> defaults{180, 280, 140};

// Three heights that add up to the available height (at least 270; 270 when not finite).
std::vector<double> fit(double available, const std::optional<std::vector<double>>& preferred);
// The heights after moving divider `boundary` (0 or 1) down by `delta` points, within the
// neighbours' minimums; `sizes` unchanged for bad arguments.
std::vector<double> drag(const std::vector<double>& sizes, int boundary, double delta);

} // namespace tq::SidebarSizing
