// "--test-plugin-browser": the plug-in library's rules on three rows made in memory (nothing is
// scanned, read or written): producer grouping, several types per row, group membership, the
// format filter against the search, a search by type, and the built-in effects library listing
// every built-in kind exactly once.
#include "main/diagnostics/PluginBrowserSelfTest.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/plugins/views/PluginBrowserState.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

#include <algorithm>
#include <unordered_set>

namespace tq {

namespace {

void check(bool condition, const char* failure) {
    if (!condition) throw pluginError(failure);
}

PluginBrowserItem row(const char* id, const char* name, const char* producer, std::vector<QString> types,
                      const char* format) {
    PluginBrowserItem item;
    item.id = QString::fromUtf8(id);
    item.name = QString::fromUtf8(name);
    item.producer = QString::fromUtf8(producer);
    item.types = std::move(types);
    item.format = QString::fromUtf8(format);
    return item;
}

} // namespace

void checkBuiltInListing(const std::vector<EffectKind>& listed) {
    std::unordered_set<EffectKind> builtIn;
    for (EffectKind kind : EffectKind::allCases())
        if (!kind.isPlugin()) builtIn.insert(kind);
    const std::unordered_set<EffectKind> distinct(listed.begin(), listed.end());
    check(distinct == builtIn && distinct.size() == listed.size(),
          "Every built-in appears in exactly one visible category");
}

void pluginBrowserSelfTest() {
    const PluginBrowserItem a =
        row("a", "qroom", "Lorvane", {QStringLiteral("EQ"), QStringLiteral("Filter")}, "VST3");
    const PluginBrowserItem b = row("b", "proom", "Lorvane", {QStringLiteral("Dynamics")}, "VST3");
    const PluginBrowserItem c = row("c", "Room", "Other", {QStringLiteral("LV2 · Uncategorised")}, "LV2");
    const std::vector<PluginBrowserItem> rows{a, b, c};

    check(PluginBrowserState::groups(rows, QStringLiteral("Producer")) ==
              std::vector<QString>{QStringLiteral("Lorvane"), QStringLiteral("Other")},
          "Producer grouping and deduplication");

    std::vector<QString> types = PluginBrowserState::groups(rows, QStringLiteral("Type"));
    std::vector<QString> expected{QStringLiteral("EQ"), QStringLiteral("Filter"), QStringLiteral("Dynamics"),
                                  QStringLiteral("LV2 · Uncategorised")};
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    check(types == expected, "Multiple effect categories");

    check(inPluginGroup(a, QStringLiteral("Filter"), QStringLiteral("Type")) &&
              !inPluginGroup(b, QStringLiteral("Filter"), QStringLiteral("Type")),
          "Category filtering");

    check(PluginBrowserState::matches(a, QStringLiteral("LORVANE"), QStringLiteral("VST3")) &&
              !PluginBrowserState::matches(a, QStringLiteral("Lorvane"), QStringLiteral("LV2")),
          "Search and format intersection");

    check(PluginBrowserState::matches(a, QStringLiteral("filter"), QStringLiteral("All")) &&
              !PluginBrowserState::matches(b, QStringLiteral("filter"), QStringLiteral("All")),
          "Type search");

    std::vector<EffectKind> listed;
    for (EffectCategory category : BuiltInEffectsPanel::categories())
        for (EffectKind kind : category.effects())
            listed.push_back(kind);
    checkBuiltInListing(listed);

    std::fputs("PASS: producer grouping, multi-category classification, group selection, format/search "
               "intersection, all built-ins visible exactly once\n",
               stdout);
}

} // namespace tq
