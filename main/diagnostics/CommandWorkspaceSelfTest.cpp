// "--test-command-workspace": the command workspace's grouping against the catalogue of a fresh
// studio, without a window: nothing lost or doubled, each effect in its family's group, the task
// groups in place, and a search of two words found inside its group.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/commands/CommandGrouping.hpp"
#include "main/commands/QuickActionModel.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/studio/Studio.hpp"

#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace tq {

namespace {

void check(bool condition, const char* message) {
    if (!condition) throw pluginError(message);
}

} // namespace

void commandWorkspaceSelfTest() {
    Studio studio;
    studio.timer()->stop();
    const std::vector<QuickAction> catalog = studio.quickActionCatalog();
    const std::vector<CommandGroup> groups = CommandGrouping::groups(catalog);

    std::vector<QuickAction> joined;
    for (const CommandGroup& group : groups)
        joined.insert(joined.end(), group.actions.begin(), group.actions.end());
    QSet<QString> ids;
    for (const QuickAction& action : joined)
        ids.insert(action.id);
    check(joined.size() == catalog.size() && std::size_t(ids.size()) == joined.size(),
          "Command grouping lost or duplicated actions");

    for (EffectKind kind : EffectKind::allCases()) {
        const QString id = QStringLiteral("effect-") + utf8Text(kind.rawValue());
        const auto action = std::find_if(catalog.begin(), catalog.end(),
                                         [&](const QuickAction& candidate) { return candidate.id == id; });
        const auto& families = EffectCategory::allCases();
        const auto family = std::find_if(families.begin(), families.end(), [&](EffectCategory category) {
            const auto& kinds = category.effects();
            return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
        check(action != catalog.end() && family != families.end() &&
                  CommandGrouping::group(*action) == utf8Text(family->rawValue()),
              "Effect command category mismatch");
    }

    const auto titled = [&](const char* title) {
        return std::any_of(groups.begin(), groups.end(),
                           [&](const CommandGroup& group) { return group.title == QLatin1String(title); });
    };
    check(!groups.empty() && groups.front().title == QLatin1String("Files") && titled("Fades & envelope") &&
              titled("Levels"),
          "Command task groups missing");

    QuickActionModel model;
    model.setQuery(QStringLiteral("gain lower"));
    model.setSelected(0);
    const std::vector<CommandGroup> found = CommandGrouping::groups(model.filter(catalog));
    check(found.size() == 1 && found.front().title == QLatin1String("Levels") &&
              found.front().actions.front().id == QLatin1String("gainDown"),
          "Grouped multiword search");

    std::printf(
        "PASS: every command appears once, effect family grouping, ordered task groups and grouped search\n");
}

} // namespace tq
