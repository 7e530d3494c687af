#pragma once
// Where VST3 plug-ins are installed, which bundles are there, when a bundle last changed, and the
// rule that decides whether a descriptor read from a file may be loaded at all.
//
// The VST3 folders are ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3. The environment variable
// TQ_VST3_PATH, when set, replaces that list with its own colon-separated folders (tests point it
// at the test effects; empty parts are skipped, so an empty value means no folder at all).
//
// Plain functions over the file system; any thread.
#include "main/audio/model/VST3Descriptor.hpp"
#include "main/plugins/VST3Catalogue.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tq {

std::vector<std::string> vst3Folders();

// Every bundle under the folders: items whose extension is "vst3" in any case, not descended
// into; hidden items are skipped and missing folders contribute nothing. Sorted ascending, each
// path once.
std::vector<std::string> findVST3Bundles(const std::vector<std::string>& folders = vst3Folders());

// When the bundle last changed: the newest modification time of the bundle folder and of
// everything under its Contents/ folder, so that a binary replaced inside an old folder counts.
// None when the bundle cannot be read.
std::optional<std::filesystem::file_time_type> bundleModificationTime(const std::string& bundlePath);

// Bundle paths from documents, racks and presets are outside input: a descriptor is used only
// when its bundle lies under one of the VST3 folders and the catalogue holds an entry for the
// same bundle and class id. Returns the bundle's path in normal form (the one to load); throws
// PluginError "<name> is unavailable: it is not a scanned effect of the VST3 folders." otherwise.
std::string checkInstalledVST3(const VST3Descriptor& descriptor,
                               const std::vector<VSTCatalogEntry>& catalogue,
                               const std::vector<std::string>& folders = vst3Folders());

} // namespace tq
