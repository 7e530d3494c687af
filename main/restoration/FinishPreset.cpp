#include "main/restoration/FinishPreset.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tq {

int repairToolIndex(std::string_view tool) {
    for (size_t i = 0; i < kRepairTools.size(); ++i)
        if (tool == kRepairTools[i]) return int(i);
    return 0;
}

std::vector<FinishPreset> FinishPreset::factory(const std::string& tool) {
    struct Row {
        const char* name;
        double sensitivity;
        std::vector<double> widths, drives;
        double mix;
    };
    const std::vector<double> flat{100, 100, 100}, none{0, 0, 0};
    std::vector<Row> rows;
    if (tool == kImpulseClean) {
        rows = {{"Gentle cleanup", 20, flat, none, 30},
                {"Everyday clicks", 50, flat, none, 30},
                {"Quiet spikes", 85, flat, none, 30},
                {"Strong spike only", 5, flat, none, 30},
                {"Fine crackle", 95, flat, none, 30}};
    } else if (tool == kMicroMend) {
        rows = {{"Interpolate selected click", 50, flat, none, 30}};
    } else if (tool == kStereoField) {
        rows = {{"Natural", 50, flat, none, 30},
                {"Centred bass", 50, {0, 100, 110}, none, 30},
                {"Open top", 50, {80, 110, 135}, none, 30},
                {"Mono check", 50, {0, 0, 0}, none, 30},
                {"Narrow focus", 50, {50, 70, 90}, none, 30},
                {"Wide ambience", 50, {100, 125, 160}, none, 30}};
    } else {
        rows = {{"Clean", 50, flat, none, 30},
                {"Gentle warmth", 50, flat, {3, 6, 4}, 20},
                {"Bright texture", 50, flat, {0, 5, 10}, 25},
                {"Dense body", 50, flat, {8, 10, 4}, 35},
                {"Bass weight", 50, flat, {12, 2, 0}, 30},
                {"Fine high texture", 50, flat, {0, 0, 16}, 15}};
    }
    std::vector<FinishPreset> presets;
    for (const Row& row : rows) {
        FinishPreset preset;
        preset.name = row.name;
        preset.tool = tool;
        preset.sensitivity = row.sensitivity;
        preset.widths = row.widths;
        preset.drives = row.drives;
        preset.mix = row.mix;
        presets.push_back(std::move(preset));
    }
    return presets;
}

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

// JSON has no text for NaN or infinity: nlohmann would write null, which no reader takes back.
double finite(double value) {
    if (!std::isfinite(value))
        throw pluginError("The preset could not be saved because one of its values is not a finite number.");
    return value;
}

ordered numbers(const std::vector<double>& values) {
    ordered array = ordered::array();
    for (double value : values)
        array.push_back(finite(value));
    return array;
}

[[noreturn]] void unreadable() {
    throw pluginError("The data couldn’t be read because it isn’t in the correct format.");
}

const json& member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) unreadable();
    return *found;
}

std::string text(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string()) unreadable();
    return value.get<std::string>();
}

double number(const json& value) {
    if (!value.is_number()) unreadable();
    const double result = value.get<double>();
    // A literal beyond the double range (1e400) reads as infinity: not a number a preset can hold.
    if (!std::isfinite(result)) unreadable();
    return result;
}

std::vector<double> numberList(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_array()) unreadable();
    std::vector<double> result;
    for (const json& item : value)
        result.push_back(number(item));
    return result;
}

} // namespace

std::string encodeFinishPresets(const std::vector<FinishPreset>& presets) {
    ordered array = ordered::array();
    for (const FinishPreset& preset : presets) {
        ordered object = ordered::object();
        object["id"] = preset.id.text();
        object["name"] = preset.name;
        object["tool"] = preset.tool;
        object["sensitivity"] = finite(preset.sensitivity);
        object["widths"] = numbers(preset.widths);
        object["drives"] = numbers(preset.drives);
        object["mix"] = finite(preset.mix);
        array.push_back(std::move(object));
    }
    try {
        return array.dump();
    } catch (const nlohmann::json::exception&) {
        throw pluginError("The preset could not be saved because its name is not valid text.");
    }
}

std::vector<FinishPreset> decodeFinishPresets(std::string_view bytes) {
    if (!jsonNestingWithin(bytes)) unreadable();
    const json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_array()) unreadable();
    std::vector<FinishPreset> presets;
    for (const json& item : document) {
        if (!item.is_object()) unreadable();
        FinishPreset preset;
        const std::optional<Uuid> id = Uuid::parse(text(item, "id"));
        if (!id) unreadable();
        preset.id = *id;
        preset.name = text(item, "name");
        preset.tool = text(item, "tool");
        preset.sensitivity = number(member(item, "sensitivity"));
        preset.widths = numberList(item, "widths");
        preset.drives = numberList(item, "drives");
        preset.mix = number(member(item, "mix"));
        presets.push_back(std::move(preset));
    }
    return presets;
}

} // namespace tq
