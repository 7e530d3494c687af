#include "main/renderers/ParameterReference.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/workspace/DefinitionText.hpp"

#include <cstdio>

namespace tq::ParameterReference {

namespace {

// The glossary, term to explanation; a term listed twice keeps its first text, as the lookup does.
nlohmann::json glossary() {
    nlohmann::json definitions = nlohmann::json::object();
    for (const auto* rows : {&DefinitionText::rows(), &DefinitionText::viewRows()})
        for (const auto& [term, text] : *rows)
            definitions.emplace(std::string(term), std::string(text));
    return definitions;
}

} // namespace

std::vector<EffectKind> drawnKinds() {
    std::vector<EffectKind> kinds;
    for (EffectKind kind : EffectKind::allCases())
        if (!kind.isPlugin()) kinds.push_back(kind);
    return kinds;
}

std::string imageName(std::size_t position) {
    char name[32];
    std::snprintf(name, sizeof name, "effect-%02zu.png", position);
    return name;
}

std::string categoryName(EffectKind kind) {
    for (EffectCategory category : EffectCategory::allCases())
        for (EffectKind listed : category.effects())
            if (listed == kind) return std::string(category.rawValue());
    return "Effects";
}

nlohmann::json entry(EffectKind kind, const std::string& image) {
    nlohmann::json parameters = nlohmann::json::array();
    for (const EffectParameter& parameter : kind.parameters())
        parameters.push_back({{"key", parameter.id},
                              {"title", parameter.title},
                              {"unit", parameter.unit},
                              {"min", parameter.range.lower},
                              {"max", parameter.range.upper},
                              {"default", parameter.initial},
                              // By title: the glossary speaks of what the user reads.
                              {"definition", DefinitionText::lookup(parameter.title)},
                              {"integral", parameter.integral()}});
    nlohmann::json presets = nlohmann::json::array();
    for (const EffectStartingPoint& point : kind.startingPoints()) {
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [key, value] : point.values)
            values[key] = value;
        presets.push_back({{"name", point.name}, {"values", values}});
    }
    return {{"name", std::string(kind.rawValue())},
            {"image", image},
            {"detail", std::string(kind.detail())},
            {"parameters", parameters},
            {"presets", presets},
            {"category", categoryName(kind)}};
}

void write(const std::vector<nlohmann::json>& effects, const std::filesystem::path& folder) {
    // nlohmann's objects keep their keys sorted, so every level comes out in key order.
    const nlohmann::json reference{{"effects", effects}, {"definitions", glossary()}};
    std::string bytes;
    try {
        bytes = reference.dump(2);
    } catch (const nlohmann::json::exception& error) {
        throw pluginError(std::string("Could not encode the parameter reference: ") + error.what());
    }
    writeFileAtomically((folder / "reference.json").string(), bytes);
}

} // namespace tq::ParameterReference
