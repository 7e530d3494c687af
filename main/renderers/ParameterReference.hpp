#pragma once
// ParameterReference: "reference.json", the machine-readable companion of the manual's effect
// illustrations. The manual renderer makes one entry per built-in kind right after that kind's
// image is written, then writes the file into its output folder last: every kind's name, image,
// description, category, parameter table (with the glossary definition of each title) and factory
// presets, beside the whole glossary. Keys are sorted at every level, numbers are written in their
// shortest round-trip form. Main thread only (the glossary is built on first use there).
#include "main/audio/model/EffectKind.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tq::ParameterReference {

// The kinds the manual draws, in drawing order: every kind but the two plug-in kinds.
std::vector<EffectKind> drawnKinds();
// The illustration's file name for a drawing position: "effect-00.png", "effect-01.png", ...
std::string imageName(std::size_t position);
// The name of the first category that lists the kind, or "Effects" when none does.
std::string categoryName(EffectKind kind);
// The kind's entry: name, image, detail, parameters, presets and category.
nlohmann::json entry(EffectKind kind, const std::string& image);
// Writes "reference.json" (the entries in order and the glossary) into `folder` atomically,
// replacing an older file. Throws PluginError when it cannot be made or written; nothing is left
// behind then.
void write(const std::vector<nlohmann::json>& effects, const std::filesystem::path& folder);

} // namespace tq::ParameterReference
