#include "main/plugins/RackPluginManager.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/studio/Studio.hpp"

#include <QCollator>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <variant>

namespace tq {

namespace {
constexpr std::size_t kRackSlotLimit = 12;
}

RackPluginManager::RackPluginManager(QObject* parent) : QObject(parent) {}

RackPluginManager::~RackPluginManager() = default;

std::vector<LV2PluginInfo> RackPluginManager::sortedByName(std::vector<LV2PluginInfo> components) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(
        components.begin(), components.end(), [&](const LV2PluginInfo& a, const LV2PluginInfo& b) {
            return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
        });
    return components;
}

void RackPluginManager::scan() {
    components = sortedByName(LV2World::shared().effects());
    selected = 0;
    message = QString::number(components.size()) +
              QStringLiteral(" LV2 effects available. Add VST3 effects from the rack’s Add effect menu.");
    emit changed();
}

void RackPluginManager::add(Studio& studio) {
    if (studio.busy() || studio.rack().size() >= kRackSlotLimit) return;
    if (selected < 0 || std::size_t(selected) >= components.size()) return;
    const LV2PluginInfo component = components[std::size_t(selected)];
    studio.setBusy(true);
    message = QStringLiteral("Loading ") + QString::fromStdString(component.name) + QStringLiteral("…");
    emit changed();
    QPointer<RackPluginManager> self(this);
    QPointer<Studio> owner(&studio);
    RackPluginDescriptor wanted;
    wanted.name = component.name;
    wanted.type = component.component.type;
    wanted.subtype = component.component.subtype;
    wanted.manufacturer = component.component.manufacturer;
    wanted.uri = component.uri;
    QThreadPool::globalInstance()->start([self, owner, wanted] {
        std::shared_ptr<EffectUnit> unit;
        std::string failure;
        try {
            unit = instantiateRackUnit(wanted);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, owner, unit, failure] {
                if (!self || !owner) return;
                RackPluginManager& manager = *self;
                Studio& studio = *owner;
                studio.setBusy(false);
                try {
                    if (!unit) throw pluginError(failure.empty() ? "Plug-in could not load." : failure);
                    RackEffect slot(EffectKind::audioUnit);
                    slot.plugin = describeRackUnit(*unit);
                    std::vector<RackEffect> rack = studio.rack();
                    rack.push_back(slot);
                    // Registered first, so the reconcile of the assignment keeps the unit.
                    manager.registerUnit(unit, slot.id);
                    studio.setRack(rack);
                    studio.setRackName(QStringLiteral("Custom rack"));
                    studio.setInspectorTab(QStringLiteral("Effects"));
                    manager.message = QStringLiteral("Added ") + QString::fromStdString(unit->name()) +
                                      QStringLiteral(" to the rack.");
                } catch (const std::exception& error) {
                    manager.message = QString::fromStdString(error.what());
                }
                emit manager.changed();
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<EffectUnit> RackPluginManager::ready(const RackEffect& effect, Studio&) {
    if (auto found = units.find(effect.id); found != units.end()) return found->second;
    if (!effect.plugin) throw pluginError("Missing plug-in identity in rack slot.");
    std::shared_ptr<EffectUnit> unit = instantiateRackUnit(*effect.plugin);
    restore(*effect.plugin, *unit);
    registerUnit(unit, effect.id);
    return unit;
}

void RackPluginManager::registerUnit(std::shared_ptr<EffectUnit> unit, const Uuid& id) {
    units[id] = std::move(unit);
}

void RackPluginManager::capture(Studio& studio) {
    studio.captureLiveVSTs();
    studio.vstPlugins().capture(studio);
    std::vector<RackEffect> copy = studio.rack();
    for (RackEffect& slot : copy) {
        if (slot.kind != EffectKind::audioUnit) continue;
        if (!slot.plugin) throw pluginError("Missing plug-in state.");
        // A unit a render holds is busy on another thread: its slot keeps the settings the render
        // started from.
        if (auto live = units.find(slot.id); live != units.end() && !live->second->attached()) {
            RackPluginDescriptor captured = *slot.plugin;
            tq::capture(captured, *live->second);
            slot.plugin = std::move(captured);
        } else {
            validate(*slot.plugin);
        }
    }
    if (copy != studio.rack()) studio.setRack(copy);
}

void RackPluginManager::reconcile(const std::vector<RackEffect>& rack) {
    const auto isUnitSlot = [&](const Uuid& id) {
        return std::any_of(rack.begin(), rack.end(), [&](const RackEffect& slot) {
            return slot.id == id && slot.kind == EffectKind::audioUnit;
        });
    };
    std::erase_if(units, [&](const auto& entry) { return !isUnitSlot(entry.first); });
    std::erase_if(editors, [&](const auto& entry) { return !isUnitSlot(entry.first); });
    std::erase_if(hidden, [&](const Uuid& id) { return !isUnitSlot(id); });
}

} // namespace tq
