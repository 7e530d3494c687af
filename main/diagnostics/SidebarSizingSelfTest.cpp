// --test-sidebar-layout: the sizing rules of the sidebar's three panels over a range of heights and
// divider drags, and the heights' survival through reopening, a saved workspace and a JSON export.
// The persistence stage works on a private settings file in a scratch folder, removed on every
// path out, so nothing reaches the user's settings.
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/workspace/SidebarSizing.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QSettings>

#include <cmath>
#include <limits>
#include <string>

namespace tq {

namespace {

// A double as its shortest text with at least one fractional digit ("270.0", "-45.0").
std::string decimalSidebarSizing(double value) {
    std::string text = numberText(value);
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

double sum(const std::vector<double>& sizes) {
    double total = 0;
    for (double size : sizes)
        total += size;
    return total;
}

bool nearSidebarSizing(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-6) return false;
    return true;
}

struct Checks {
    int passed = 0;
    void check(bool condition, const std::string& label, const std::string& message) {
        if (!condition) throw pluginError(message);
        printLine(("PASS " + label).c_str());
        ++passed;
    }
    void check(bool condition, const std::string& label) { check(condition, label, label); }
};

} // namespace

void sidebarSizingSelfTest() {
    Checks run;
    for (double height : {270.0, 300.0, 420.0, 650.0, 1200.0}) {
        const std::vector<double> sizes = SidebarSizing::fit(height, std::nullopt);
        run.check(std::abs(sum(sizes) - height) <= 1e-6, "Sidebar fills available height " + decimalSidebarSizing(height));
        for (int boundary : {0, 1}) {
            const size_t untouched = boundary == 0 ? 2 : 0;
            for (double delta : {-10000.0, -45.0, 0.0, 45.0, 10000.0}) {
                const std::vector<double> dragged = SidebarSizing::drag(sizes, boundary, delta);
                bool minimums = dragged.size() == 3;
                for (size_t i = 0; minimums && i < 3; ++i)
                    minimums = dragged[i] >= SidebarSizing::minimum[i] - 1e-6;
                run.check(minimums, "Minimum sizes survive drag " + decimalSidebarSizing(height) + "/" +
                                        std::to_string(boundary) + "/" + decimalSidebarSizing(delta));
                run.check(std::abs(sum(dragged) - height) <= 1e-6, "Drag preserves total height");
                run.check(dragged[untouched] == sizes[untouched], "Nonadjacent panel is unchanged");
                run.check(nearSidebarSizing(SidebarSizing::fit(height, dragged), dragged),
                          "Saved drag fits without jumping");
            }
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    run.check(SidebarSizing::fit(420, std::vector<double>{nan, 100, 100}) ==
                  SidebarSizing::fit(420, std::nullopt),
              "Invalid persisted sizes rejected");
    run.check(SidebarSizing::fit(0, std::nullopt) == std::vector<double>{90, 110, 70},
              "Very short sidebar retains reachable minima");

    {
        // A private settings file; the folder goes with it on every path out.
        ScratchFolder folder;
        QSettings settings(QString::fromStdString(folder.path() + "/sidebar.ini"), QSettings::IniFormat);
        WorkspaceTools tools(&settings);
        const std::vector<double> saved{120, 220, 180};
        WorkspacePreferences first(&settings, &tools);
        first.update([&](WorkspaceLayout& layout) { layout.sidebarHeights = saved; });
        first.save("Resized sidebar");
        WorkspacePreferences second(&settings, &tools);
        run.check(second.value().sidebarHeights == saved, "Sidebar sizes survive reopening");
        second.update([](WorkspaceLayout& layout) { layout.sidebarHeights.reset(); });
        second.preset("Resized sidebar");
        run.check(second.value().sidebarHeights == saved, "Saved workspace restores sidebar sizes");
        const std::optional<std::string> text = second.value().encode();
        const std::optional<WorkspaceLayout> decoded = text ? WorkspaceLayout::decode(*text) : std::nullopt;
        run.check(decoded && decoded->sidebarHeights == saved, "Workspace export preserves sidebar sizes");
    }
    printLine((std::to_string(run.passed) +
               " sidebar sizing checks passed; desktop drag/hit-testing remains separate.")
                  .c_str());
}

} // namespace tq
