#pragma once
// The user manual's illustrations: one demonstration document in a fresh Studio, the program's
// panels drawn offscreen in the dark look at fixed sizes and saved as PNG files, the tagged
// demonstration WAV beside them, and "reference.json" (ParameterReference) written last.
//
// Every file is written whole through a temporary sibling and a rename, so a failure never leaves
// a truncated picture for the manual build to embed; files of the same names are replaced and
// every other file in the folder is left alone. The run draws on private copies of the stored
// workspace layout and tool settings and writes no setting. Main thread only, with a QApplication.
#include <filesystem>
#include <string>
#include <vector>

namespace tq {

// One picture of the manual, in writing order.
struct ManualPicture {
    std::string name; // the file is name + ".png"
    int width = 0;    // in device-independent pixels; the PNG follows the screen's pixel ratio
    int height = 0;
    int padding = 0;          // around the panel, on all four edges
    bool panelBackground = false; // the padding shows the theme's `panel` colour
};

// The 35 pictures in writing order: "workspace", "effect-00" ... "effect-17", "export",
// "metadata", "normalisation", "restoration", "analysis", "about", "startup", "wave-controls",
// "direct", "spatial", "timing", "loop", "devices", "workspace-settings", "comparison",
// "laboratory".
const std::vector<ManualPicture>& manualPictures();

// The name of the demonstration audio file written beside the pictures.
inline constexpr const char* manualAudioName = "Demonstration audio.wav";

// The "ISFT" text of the demonstration file: "Lorvane Brindlewick " and the build's version, or
// "development" when the build has none.
std::string manualSoftwareTag(const std::string& version);

// Writes the 35 pictures, the demonstration WAV and "reference.json" into
// `folder` (made with its missing parents; a relative path is taken from the working directory),
// then prints "Manual interface renders and parameter reference saved to <folder>". Throws
// PluginError on the first failure (the folder cannot be made, a picture cannot be drawn, encoded
// or written); what was written before stays.
void renderManualAssets(const std::filesystem::path& folder);

} // namespace tq
