#include "main/effectpane/EffectPresetFiles.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/RegularFile.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"

#include <cmath>

namespace tq {

namespace {

} // namespace

std::string effectDisplayName(const RackEffect& effect) {
    if (effect.vst3) return effect.vst3->name;
    if (effect.plugin) return effect.plugin->name;
    return std::string(effect.kind.rawValue());
}

std::string encodeSingleEffectPreset(const RackEffect& effect) {
    RackPreset preset;
    preset.version = RackPreset::currentVersion;
    preset.name = effectDisplayName(effect);
    preset.effects = {effect};
    nlohmann::json object = encodeJson(preset);
    writeWholeNumbersAsIntegers(object);
    // nlohmann's objects keep their keys sorted.
    try {
        return object.dump(2) + "\n";
    } catch (const nlohmann::json::exception& error) {
        throw pluginError(error.what());
    }
}

RackEffect decodeSingleEffectPreset(std::string_view text, EffectKind kind) {
    const nlohmann::json object = parseJsonText(text);
    const RackPreset preset = decodeRackPreset(JsonContainer(object));
    if (preset.version != RackPreset::currentVersion || preset.effects.size() != 1 ||
        preset.effects.front().kind != kind)
        throw pluginError(sameTypePresetMessage);
    return preset.effects.front();
}

RackEffect readSingleEffectPreset(const std::string& path, EffectKind kind) {
    const std::vector<std::uint8_t> bytes = readRegularFile(path, effectPresetByteLimit);
    return decodeSingleEffectPreset(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind);
}

std::string encodePersonalEffectPreset(const PersonalEffectPreset& preset) {
    nlohmann::json object = nlohmann::json::object();
    object["id"] = preset.id.text();
    object["name"] = preset.name;
    object["effect"] = encodeJson(preset.effect);
    writeWholeNumbersAsIntegers(object);
    try {
        return object.dump();
    } catch (const nlohmann::json::exception& error) {
        throw pluginError(error.what());
    }
}

std::optional<char> firstJsonToken(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
    return std::nullopt;
}

PersonalEffectPreset decodePersonalEffectPreset(std::string_view text) {
    const auto unreadable = [] {
        return pluginError("The data couldn’t be read because it isn’t in the correct format.");
    };
    if (firstJsonToken(text) != '{' || !jsonNestingWithin(text)) throw unreadable();
    const auto keep = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (depth != 1 || event != nlohmann::json::parse_event_t::key) return true;
        const std::string& key = parsed.get_ref<const std::string&>();
        return key == "id" || key == "name" || key == "effect";
    };
    const nlohmann::json object = nlohmann::json::parse(text.begin(), text.end(), keep, false);
    if (object.is_discarded() || !object.is_object()) throw unreadable();
    const JsonContainer container(object);
    PersonalEffectPreset preset;
    const std::optional<Uuid> id = Uuid::parse(container.getString("id"));
    if (!id) throw pluginError("The preset’s id is not a UUID.");
    preset.id = *id;
    preset.name = container.getString("name");
    preset.effect = decodeRackEffect(*container.getContainer("effect"));
    return preset;
}

} // namespace tq
