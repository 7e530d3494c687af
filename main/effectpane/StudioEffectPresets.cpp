// Studio: the presets of one rack slot: factory starting points, single-effect preset files, the
// naming prompt and the personal preset library. Each operation checks everything first and then
// assigns the rack once (which drops the preview and updates the live rack); the settings history
// records that assignment.
#include "main/studio/Studio.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tq {

namespace {

const QString kCustomRack = QStringLiteral("Custom rack");
constexpr int kPresetNameLimit = 120;

std::optional<std::size_t> slotIndex(const std::vector<RackEffect>& rack, const Uuid& id) {
    const auto found =
        std::find_if(rack.begin(), rack.end(), [&](const RackEffect& e) { return e.id == id; });
    if (found == rack.end()) return std::nullopt;
    return std::size_t(found - rack.begin());
}

QString displayName(const RackEffect& effect) {
    return QString::fromStdString(effectDisplayName(effect));
}

// The slot that replaces `target` with what a preset holds: the preset's values and descriptors,
// the target's switch, and the target's identity, except that a plug-in slot takes a new one (its
// plug-in instance is a new one too).
RackEffect replacement(const RackEffect& target, RackEffect preset) {
    preset.enabled = target.enabled;
    preset.id = target.kind.isPlugin() ? Uuid::random() : target.id;
    return preset;
}

} // namespace

void Studio::applyEffectStartingPoint(const Uuid& id, const EffectStartingPoint& point) {
    const std::optional<std::size_t> index = slotIndex(rack(), id);
    if (!index) return;
    std::vector<RackEffect> next = rack();
    RackEffect& slot = next[*index];
    slot.values = point.values;
    const RackEffect applied = slot;
    setRack(next);
    if (applied.kind == EffectKind::parametric) {
        const std::vector<int> order = applied.eqBandOrder();
        setSelectedEQBand(order.empty() ? 0 : order.front());
    }
    setRackName(kCustomRack);
    setStatus(displayName(applied) + QStringLiteral(": ") + QString::fromStdString(point.name));
}

void Studio::saveEffectPreset(const Uuid& id) {
    const QString failed = QStringLiteral("Could not save effect preset: ");
    try {
        rackPlugins_->capture(*this);
    } catch (const std::exception& error) {
        setStatus(failed + QString::fromStdString(error.what()));
        return;
    }
    const std::optional<std::size_t> index = slotIndex(rack(), id);
    if (!index) return;
    const RackEffect effect = rack()[*index];
    FilePanelRequest request;
    request.title = QStringLiteral("Save Effect Preset");
    request.suggestedName = displayName(effect) + QStringLiteral("-preset.json");
    request.nameFilters = {QStringLiteral("JSON files (*.json)")};
    const std::optional<QString> destination = Dialogs::current().savePanel(request);
    if (!destination || destination->isEmpty()) return;
    try {
        writeFileAtomically(destination->toStdString(), encodeSingleEffectPreset(effect));
        setStatus(QStringLiteral("Effect preset saved."));
    } catch (const std::exception& error) {
        setStatus(failed + QString::fromStdString(error.what()));
    }
}

void Studio::loadEffectPreset(const Uuid& id) {
    const std::optional<std::size_t> index = slotIndex(rack(), id);
    if (!index) return;
    const RackEffect target = rack()[*index];
    FilePanelRequest request;
    request.title = QStringLiteral("Load Effect Preset");
    request.nameFilters = {QStringLiteral("JSON files (*.json)")};
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    RackEffect loaded = target;
    try {
        loaded = replacement(target, readSingleEffectPreset(chosen.front().toStdString(), target.kind));
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not load effect preset: ") + QString::fromStdString(error.what()));
        return;
    }
    const std::optional<std::size_t> now = slotIndex(rack(), id);
    if (!now) return;
    {
        // A settings step of its own, whatever input event is current.
        ParameterUndoContext::OneStep step(parameterHistory_);
        std::vector<RackEffect> next = rack();
        next[*now] = loaded;
        setRack(next);
        // The inspector keeps showing the slot, also under a new identity.
        setExpandedEffect(loaded.id);
        setRackName(kCustomRack);
    }
    setStatus(QStringLiteral("Effect preset loaded."));
}

std::optional<QString> Studio::presetName(const QString& proposed) {
    TextRequest request;
    request.alert.message = QStringLiteral("Name your preset");
    request.alert.informative = QStringLiteral("Saved presets appear in this tool’s menu in every project.");
    request.alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    request.initialText = proposed;
    const std::optional<QString> answer = Dialogs::current().askText(request);
    if (!answer) return std::nullopt;
    const QString name = answer->trimmed();
    if (name.isEmpty()) return std::nullopt;
    // Cut after 120 characters as a reader counts them: a letter with its combining marks is one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count == kPresetNameLimit) return name.left(finder.position());
    return name;
}

void Studio::savePersonalEffectPreset(const Uuid& id) {
    const std::optional<std::size_t> index = slotIndex(rack(), id);
    if (!index) return;
    const std::optional<QString> name = presetName(QStringLiteral("My ") + displayName(rack()[*index]));
    if (!name) return;
    const QString failed = QStringLiteral("Could not save preset: ");
    try {
        rackPlugins_->capture(*this);
    } catch (const std::exception& error) {
        setStatus(failed + QString::fromStdString(error.what()));
        return;
    }
    const std::optional<std::size_t> captured = slotIndex(rack(), id);
    if (!captured) return;
    PersonalEffectPreset preset;
    preset.id = Uuid::random();
    preset.name = name->toStdString();
    preset.effect = rack()[*captured];
    try {
        EffectPresetLibrary::shared().save(preset);
        setStatus(QStringLiteral("Saved ") + *name + QStringLiteral(" to this effect’s menu."));
    } catch (const std::exception& error) {
        setStatus(failed + QString::fromStdString(error.what()));
    }
}

void Studio::usePersonalEffectPreset(const Uuid& id, const PersonalEffectPreset& entry) {
    const std::optional<std::size_t> index = slotIndex(rack(), id);
    if (!index) return;
    const RackEffect& target = rack()[*index];
    if (!EffectPresetLibrary::compatible(entry.effect, target)) return;
    const RackEffect loaded = replacement(target, entry.effect);
    std::vector<RackEffect> next = rack();
    next[*index] = loaded;
    setRack(next);
    setExpandedEffect(loaded.id);
    setRackName(kCustomRack);
    setStatus(QStringLiteral("Loaded ") + QString::fromStdString(entry.name) + QStringLiteral("."));
}

} // namespace tq
