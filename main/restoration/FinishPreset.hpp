#pragma once
// FinishPreset: one finishing preset of a repair tool (its settings under a name), the built-in
// presets of each tool, and the presets file's JSON form: an array of objects with exactly the
// keys id, name, tool, sensitivity, widths, drives and mix, newest first. Values are kept as they
// were stored; ranges and the three-band rule apply only when a preset is loaded into the
// settings. Plain values, any thread.
#include "main/audio/clip/Uuid.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// The repair tools, by the display names that settings and presets store, in tool-index order.
inline constexpr const char* kImpulseClean = "Impulse Clean";
inline constexpr const char* kMicroMend = "Micro Mend";
inline constexpr const char* kStereoField = "Stereo Field";
inline constexpr const char* kHarmonicColour = "Harmonic Colour";
inline constexpr std::array<const char*, 4> kRepairTools = {kImpulseClean, kMicroMend, kStereoField,
                                                            kHarmonicColour};

// The tool's index in kRepairTools; 0 for a name that is not one of them.
int repairToolIndex(std::string_view tool);

struct FinishPreset {
    Uuid id = Uuid::random();
    std::string name;
    std::string tool;
    double sensitivity = 50;
    std::vector<double> widths{100, 100, 100};
    std::vector<double> drives{0, 0, 0};
    double mix = 30;

    bool operator==(const FinishPreset&) const = default;

    // The built-in presets of a tool, each with a fresh id and `tool` as its tool; a name other
    // than the first three tools gets Harmonic Colour's presets.
    static std::vector<FinishPreset> factory(const std::string& tool);
};

// The presets file's text: compact JSON, keys in the file's order, upper-case ids. Throws
// PluginError for a value that JSON cannot hold (a number that is not finite).
std::string encodeFinishPresets(const std::vector<FinishPreset>& presets);

// Reads a presets file's text strictly: one array whose every element has all seven keys with the
// right types (other keys are ignored); any fault fails the whole file with PluginError.
std::vector<FinishPreset> decodeFinishPresets(std::string_view text);

} // namespace tq
