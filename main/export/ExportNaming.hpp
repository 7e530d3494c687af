#pragma once
// The export naming rule and the collision-free placement of an encoded file in a folder.
//
// A name is: base, "_<index>" when the index is not 1, "_<quality>_<kHz>kHz_<yyyy-MM-dd_HH-mm>.<ext>",
// for example Interview_2_192kbps_44.1kHz_2025-03-07_14-05.mp3. Numbers never depend on the locale;
// the date is in the current time zone.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/export/AudioExportOptions.hpp"

#include <QString>

#include <chrono>
#include <filesystem>
#include <string>

namespace tq {

using ExportDate = std::chrono::system_clock::time_point;

// `name` is the source name: only its last path component counts, without its last extension. A
// base too long for the whole name to fit NAME_MAX bytes is cut (at a character's boundary).
// Pure; any thread.
std::string exportFilename(const std::string& name, const AudioExportOptions& options, double sourceRate,
                           ExportDate date, int index);

// The path a single export writes for the path a save panel returned: one that ends in the
// format's extension. A name that ends in it (any case, or in another spelling of the same type:
// .wave, .aif) is kept; one that ends in another audio extension has it replaced; any other name
// gets the extension added (a dot in "Take.v2" is part of the name). Pure; any thread.
QString exportSavePath(const QString& chosen, AudioExportFormat format);

// Encodes the clip (encodeAudio) to a hidden ".Tonquill-<UUID>.<ext>" file in `folder`, then moves
// it to the first free name for index 1, 2, ... 10000. The final move never replaces a file, not
// even one that appeared while encoding. Returns the final path. Throws the encoder's and the file
// system's errors, or "Could not allocate a unique output filename."; no hidden file is left
// behind. Blocks like encodeAudio: background threads only.
std::filesystem::path exportBatchOutput(const AudioClip& clip, SpatialFormat spatial,
                                        const AudioExportOptions& options,
                                        const std::filesystem::path& folder, const std::string& name,
                                        ExportDate date);

} // namespace tq
