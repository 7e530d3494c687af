#include "main/commands/CommandGrouping.hpp"

#include "main/audio/model/EffectKind.hpp"
#include "main/workspace/EffectSymbols.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QHash>

#include <map>
#include <optional>

namespace tq::CommandGrouping {

namespace {

const QString effectPrefix = QStringLiteral("effect-");

// The effect kind an "effect-" id names, if it names one.
std::optional<EffectKind> effectKind(const QString& id) {
    if (!id.startsWith(effectPrefix)) return std::nullopt;
    return EffectKind::fromRawValue(id.mid(effectPrefix.size()).toStdString());
}

// The first category, in category order, that lists the kind.
std::optional<EffectCategory> familyOf(EffectKind kind) {
    for (EffectCategory category : EffectCategory::allCases())
        for (EffectKind listed : category.effects())
            if (listed == kind) return category;
    return std::nullopt;
}

} // namespace

const QStringList& order() {
    static const QStringList names = [] {
        QStringList made{"Files",   "Selection", "Edit",        "Fades & envelope", "Levels",
                         "Repair",  "Timing",    "Analysis",    "Listening",        "Metadata",
                         "Capture", "Workspace", "Effect chain"};
        for (EffectCategory category : EffectCategory::allCases())
            made << utf8Text(category.rawValue());
        made << QStringLiteral("Open files") << QStringLiteral("Other");
        return made;
    }();
    return names;
}

QString group(const QuickAction& action) {
    if (const auto kind = effectKind(action.id)) {
        const auto family = familyOf(*kind);
        return family ? utf8Text(family->rawValue()) : QStringLiteral("Other");
    }
    static const QHash<QString, QString> byId{
        {"curve-in", "Fades & envelope"},
        {"curve-out", "Fades & envelope"},
        {"apply-curve", "Fades & envelope"},
        {"fadeIn", "Fades & envelope"},
        {"fadeOut", "Fades & envelope"},
        {"gainUp", "Levels"},
        {"gainDown", "Levels"},
        {"normalise", "Levels"},
        {"repair", "Repair"},
        {"lab", "Repair"},
        {"tempo", "Timing"},
        {"loopBuilder", "Timing"},
        {"analysis", "Analysis"},
        {"metadata", "Metadata"},
    };
    if (const QString found = byId.value(action.id); !found.isEmpty()) return found;
    static const QHash<QString, QString> byCategory{
        {"File", "Files"}, {"Listen", "Listening"}, {"View", "Workspace"}, {"Rack", "Effect chain"}};
    if (const QString found = byCategory.value(action.category); !found.isEmpty()) return found;
    // "Tools" is a category of the catalogue, never a group of its own.
    if (action.category != QLatin1String("Tools") && order().contains(action.category))
        return action.category;
    return QStringLiteral("Other");
}

std::vector<CommandGroup> groups(const std::vector<QuickAction>& actions) {
    std::map<int, CommandGroup> buckets;
    for (const QuickAction& action : actions) {
        const QString name = group(action);
        CommandGroup& bucket = buckets[int(order().indexOf(name))];
        bucket.title = name;
        bucket.actions.push_back(action);
    }
    std::vector<CommandGroup> result;
    result.reserve(buckets.size());
    for (auto& [position, bucket] : buckets)
        result.push_back(std::move(bucket));
    return result;
}

QString icon(const QString& group) {
    static const QHash<QString, QString> symbols{
        {"Files", "folder"},
        {"Open files", "folder"},
        {"Selection", "viewfinder"},
        {"Edit", "scissors"},
        {"Fades & envelope", "point.topleft.down.curvedto.point.bottomright.up"},
        {"Levels", "slider.vertical.3"},
        {"Repair", "bandage"},
        {"Timing", "metronome"},
        {"Analysis", "chart.bar.xaxis"},
        {"Listening", "headphones"},
        {"Metadata", "tag"},
        {"Capture", "mic"},
        {"Workspace", "rectangle.3.group"},
        {"Effect chain", "link"},
    };
    return symbols.value(group, QStringLiteral("slider.horizontal.3"));
}

QColor color(const QString& group) {
    if (const auto category = EffectCategory::fromRawValue(group.toStdString()))
        return WorkbenchPalette::category(*category);
    static const QHash<QString, const QColor& (*)()> colours{
        {"Files", WorkbenchPalette::files},          {"Open files", WorkbenchPalette::files},
        {"Metadata", WorkbenchPalette::files},       {"Selection", WorkbenchPalette::files},
        {"Levels", WorkbenchPalette::analysis},      {"Analysis", WorkbenchPalette::analysis},
        {"Listening", WorkbenchPalette::output},     {"Capture", WorkbenchPalette::output},
        {"Effect chain", WorkbenchPalette::plugins}, {"Workspace", WorkbenchPalette::plugins},
    };
    const auto colour = colours.value(group, WorkbenchPalette::edit);
    return colour();
}

QString actionIcon(const QuickAction& action) {
    if (const auto kind = effectKind(action.id)) {
        return effectKindSymbol(*kind);
    }
    static const QHash<QString, QString> symbols{
        {"open", "folder.badge.plus"},
        {"save-session", "square.and.arrow.down"},
        {"open-session", "doc"},
        {"export", "square.and.arrow.up"},
        {"batch-export", "square.stack"},
        {"crop", "crop"},
        {"copyNew", "doc.on.doc"},
        {"reverse", "backward"},
        {"repeat", "repeat"},
        {"silence", "speaker.slash"},
        {"gainUp", "plus.circle"},
        {"gainDown", "minus.circle"},
        {"curve-in", "arrow.up.right"},
        {"curve-out", "arrow.down.right"},
        {"fadeIn", "arrow.up.right"},
        {"fadeOut", "arrow.down.right"},
        {"apply-curve", "checkmark.circle"},
        {"fit", "viewfinder"},
        {"fitAll", "arrow.left.and.right"},
        {"focus", "arrow.up.left.and.arrow.down.right"},
        {"remember", "bookmark"},
        {"recall", "bookmark.fill"},
        {"in", "arrow.right.to.line"},
        {"out", "arrow.left.to.line"},
        {"restoreRack", "arrow.clockwise"},
        {"previewRack", "play.circle"},
    };
    if (const QString found = symbols.value(action.id); !found.isEmpty()) return found;
    return icon(group(action));
}

} // namespace tq::CommandGrouping
