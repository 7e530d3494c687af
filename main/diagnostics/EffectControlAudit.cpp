// The shared effect controls, driven through the real DetachedParameter of every parameter of every
// live kind on a Studio of its own: writes reach their effect by identity and accumulate, follow it
// when the rack is reordered, ignore entries that are not finite and change nothing once it is
// removed. The audit writes through each control's own value binding, the path its slider and
// field take. Its own rack changes are made as the binding makes them: assign the rack, drop the
// preview, announce the change. No window is shown. Hard checks name themselves on standard error.
#include "main/diagnostics/EffectParameterAudit.hpp"

#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/RackPreset.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

namespace tq {

namespace {

void assignRack(Studio& studio, std::vector<RackEffect> rack) {
    studio.setRack(rack);
    studio.invalidatePreview();
    studio.rackChanged();
}

std::vector<RackEffect> swapped(const std::vector<RackEffect>& rack) {
    return {rack.at(1), rack.at(0)};
}

} // namespace

double controlAuditExpected(const EffectParameter& parameter, double value) {
    if (!std::isfinite(value)) value = parameter.initial;
    if (value < parameter.range.lower) value = parameter.range.lower;
    if (value > parameter.range.upper) value = parameter.range.upper;
    if (!parameter.integral()) return value;
    // The fraction a value has over its whole part is exact in binary, so the half is found exactly.
    const double whole = std::trunc(value);
    return std::abs(value - whole) >= 0.5 ? whole + std::copysign(1.0, value) : whole;
}

void effectControlAudit() {
    Studio studio;
    if (QTimer* timer = studio.timer()) timer->stop();
    int total = 0;
    for (EffectKind kind : liveBuiltinKinds()) {
        const std::vector<EffectParameter>& table = EffectKind::parameterCache()[kind.tag()];
        total += int(table.size());
        const RackEffect a(kind);
        const RackEffect b(kind);
        assignRack(studio, {a, b});
        RackEffect expected = a;
        for (const EffectParameter& parameter : table) {
            const double lower = parameter.range.lower, upper = parameter.range.upper;
            DetachedParameter control(studio, a.id, parameter, studio.rackViewUpdates());
            const DoubleBinding& value = control.value();

            const double adjusted = lower + 0.63 * (upper - lower);
            value.set(adjusted);
            expected.values[parameter.id] = controlAuditExpected(parameter, adjusted);
            hardCheck(studio.rack().size() == 2 && studio.rack()[0] == expected && studio.rack()[1] == b,
                      "control writes its own effect");

            assignRack(studio, swapped(studio.rack()));
            value.set(upper);
            expected.values[parameter.id] = controlAuditExpected(parameter, upper);
            hardCheck(studio.rack().size() == 2 && studio.rack()[1] == expected && studio.rack()[0] == b,
                      "control follows its effect when the rack is reordered");

            assignRack(studio, swapped(studio.rack()));
            const std::vector<RackEffect> kept = studio.rack();
            value.set(std::numeric_limits<double>::quiet_NaN());
            value.set(std::numeric_limits<double>::infinity());
            hardCheck(studio.rack() == kept, "entries that are not finite are ignored");
        }

        RackPreset preset;
        preset.version = 1;
        preset.name = "All settings";
        preset.effects = studio.rack();
        const std::string text = encodeJson(preset).dump();
        const RackPreset decoded = decodeRackPreset(JsonContainer(parseJsonText(text)));
        hardCheck(decoded.effects == studio.rack(), "rack preset round trip");

        std::vector<std::unique_ptr<DetachedParameter>> controls;
        for (const EffectParameter& parameter : table)
            controls.push_back(
                std::make_unique<DetachedParameter>(studio, a.id, parameter, studio.rackViewUpdates()));
        std::vector<RackEffect> remaining;
        for (const RackEffect& effect : studio.rack())
            if (!(effect.id == a.id)) remaining.push_back(effect);
        assignRack(studio, remaining);
        for (const auto& control : controls)
            control->value().set(0);
        hardCheck(studio.rack().size() == 1 && studio.rack()[0] == b,
                  "a removed effect's controls change nothing");
    }

    for (EffectKind kind : {EffectKind::chorus, EffectKind::flanger, EffectKind::tremolo}) {
        const EffectParameter* rate = kind.parameter("rate");
        hardCheck(rate && !rate->integral() && (rate->unit != "Hz" || rate->range.lower < 1), "sub-Hz rate");
    }
    hardCheck(RackEffect(EffectKind::dehum, {{"harmonics", 5.8}}).value("harmonics") == 6,
              "whole-number rounding");

    printLine(
        ("PASS: " + std::to_string(total) +
         " shared docked/detached controls, accumulated adjustments, stable identity, invalid entry, sub-Hz "
         "precision and preset round trips.")
            .c_str());
}

} // namespace tq
