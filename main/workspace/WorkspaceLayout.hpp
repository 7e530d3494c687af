#pragma once
// WorkspaceLayout: the stored description of how the main window arranges itself (column widths,
// section heights, panel opacity, optional panels, the order and visibility of the dock's eleven
// tool tabs, the sidebar heights and, for named layouts, the view, theme and custom keys that go
// with it). A plain value; one JSON form, members in declared order, used by the settings and the
// workspace profile file. Any thread.
#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct WorkspaceLayout {
    double leftWidth = 190;
    double rackWidth = 320;
    double libraryHeight = 280;
    double spectrumHeight = 90;
    bool libraries = true;
    bool labels = true;
    double opacity = 0.86;
    std::optional<std::string> toolTab;
    std::optional<std::vector<std::string>> tabOrder;
    std::optional<std::vector<std::string>> hiddenTabs;
    std::optional<bool> showSidebar;
    std::optional<bool> showRack;
    std::optional<bool> showWaveTools;
    std::optional<bool> showOverview;
    std::optional<std::vector<double>> sidebarHeights;
    std::optional<bool> allDirectControls;
    std::optional<bool> horizontalControls;
    std::optional<std::string> waveMode;
    std::optional<bool> focusWaveform;
    std::optional<std::string> themeName;
    std::optional<std::map<std::string, std::string>> customKeys;

    // The dock's tool tabs in default order.
    static const std::array<std::string_view, 11>& toolTabs();
    static bool isToolTab(std::string_view name);

    // Every tool tab once: the saved order first ("Stereo" read as "Spectrum"), then the rest.
    std::vector<std::string> orderedTabs() const;
    // The ordered tabs that are not hidden; "Direct" alone when every tab is hidden.
    std::vector<std::string> visibleTabs() const;
    // Moves `tab` to `target`'s place (after it when moving right, before it when moving left).
    void moveTab(const std::string& tab, const std::string& target);
    // Repairs a layout read from storage or a profile.
    void validate();

    bool operator==(const WorkspaceLayout& other) const = default;

    // The JSON object, members in declared order; optional members only when set.
    nlohmann::ordered_json toJson() const;
    // Compact JSON text; none when a number is not finite (JSON has no form for it).
    std::optional<std::string> encode() const;
    // None when a required member is missing or any member has the wrong type.
    static std::optional<WorkspaceLayout> fromJson(const nlohmann::json& object);
    static std::optional<WorkspaceLayout> decode(std::string_view text);
};

} // namespace tq
