#include "main/plugins/RackPluginUnit.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "platform/lv2/LV2Unit.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/TimePitchUnit.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tq {

void validate(const RackPluginDescriptor& descriptor) {
    auto fail = [] { throw pluginError("Invalid or oversized plug-in state."); };
    if (descriptor.type != kEffectUnitType) fail();
    if (descriptor.state && descriptor.state->size() > kRackPluginStateLimit) fail();
    if (descriptor.parameters.size() > kRackPluginParameterLimit) fail();
    for (const auto& [key, value] : descriptor.parameters)
        if (!std::isfinite(value)) fail();
}

std::optional<std::string> savedStateProblem(const RackPluginDescriptor& descriptor) {
    try {
        validate(descriptor);
    } catch (const PluginError& error) {
        return std::string(error.what());
    }
    if (!descriptor.state || !descriptor.uri) return std::nullopt;
    return LV2Unit::stateProblem(*descriptor.uri, *descriptor.state);
}

RackPluginDescriptor describeRackUnit(EffectUnit& unit) {
    RackPluginDescriptor descriptor;
    descriptor.name = unit.name();
    const UnitComponent component = unit.component();
    descriptor.type = component.type;
    descriptor.subtype = component.subtype;
    descriptor.manufacturer = component.manufacturer;
    if (auto* lv2 = dynamic_cast<LV2Unit*>(&unit)) descriptor.uri = lv2->uri();
    capture(descriptor, unit);
    return descriptor;
}

void capture(RackPluginDescriptor& descriptor, EffectUnit& unit) {
    std::optional<Bytes> state = unit.fullState();
    std::map<std::string, float> parameters;
    for (const auto& parameter : unit.parameters())
        parameters[std::to_string(parameter.address)] = parameter.value;
    if (state) descriptor.state = std::move(state);
    descriptor.parameters = std::move(parameters);
    validate(descriptor);
}

void restore(const RackPluginDescriptor& descriptor, EffectUnit& unit) {
    validate(descriptor);
    if (descriptor.state) unit.setFullState(*descriptor.state);
    for (const auto& parameter : unit.parameters()) {
        if (!parameter.writable) continue;
        auto entry = descriptor.parameters.find(std::to_string(parameter.address));
        if (entry == descriptor.parameters.end()) continue;
        unit.setParameter(parameter.address,
                          std::max(parameter.minimum, std::min(entry->second, parameter.maximum)));
    }
}

std::optional<std::string> rackPluginURI(const RackPluginDescriptor& descriptor) {
    // A stored URI is used only when it names an installed effect whose codes are the slot's own;
    // otherwise the codes alone decide, as for slots saved without one.
    if (descriptor.uri) {
        const UnitComponent stored = lv2Component(*descriptor.uri);
        bool sameCodes = stored.type == descriptor.type && stored.subtype == descriptor.subtype &&
                         stored.manufacturer == descriptor.manufacturer;
        if (sameCodes)
            for (const LV2PluginInfo& effect : LV2World::shared().effects())
                if (effect.uri == *descriptor.uri) return effect.uri;
    }
    return LV2World::shared().findEffect({descriptor.type, descriptor.subtype, descriptor.manufacturer});
}

std::shared_ptr<EffectUnit> instantiateRackUnit(const RackPluginDescriptor& descriptor) {
    validate(descriptor);
    const UnitComponent timePitch = TimePitchUnit::kComponent;
    if (descriptor.subtype == timePitch.subtype && descriptor.manufacturer == timePitch.manufacturer)
        return std::make_shared<TimePitchUnit>();
    std::shared_ptr<EffectUnit> unit;
    std::string failure;
    if (auto uri = rackPluginURI(descriptor)) {
        PluginCall call(descriptor.name, pluginDeadlines().load);
        if (std::unique_ptr<LV2Unit> made = LV2Unit::instantiate(*uri, &failure))
            // The plug-in's end runs on a thread of its own, whoever lets the unit go last: a
            // plug-in slow to clean up never holds the window.
            unit = std::shared_ptr<EffectUnit>(
                made.release(), [](EffectUnit* gone) { startPluginThread([gone] { delete gone; }); });
    } else if (descriptor.uri) {
        // Installed, but not offered: say what it lacks rather than that it is missing.
        LV2World& world = LV2World::shared();
        std::lock_guard lock(world.mutex());
        if (const LilvPlugin* plugin = world.pluginLocked(*descriptor.uri)) {
            const std::string feature = LV2World::missingFeatureLocked(plugin);
            if (!feature.empty()) failure = LV2World::missingFeatureText(descriptor.name, feature);
        }
    }
    if (!unit)
        throw pluginError(failure.empty()
                              ? "Could not load " + descriptor.name + ". Check installation and licence."
                              : failure);
    return unit;
}

} // namespace tq
