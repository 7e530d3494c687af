#pragma once
// The VST3 effects the application knows: one scanned class (VST3Class), the catalogue row that
// pairs it with its bundle (VSTCatalogEntry), the validity rule of a rack slot's descriptor, and
// the catalogue file "Tonquill/VST3 Catalogue.json" under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share).
//
// Coded forms (JSON):
//   VST3Class        {"name", "classID", "vendor"?, "categories"?}  (absent or null: none)
//   VSTCatalogEntry  {"path", "effect": VST3Class}
// The helper's scan result is an array of VST3Class; the catalogue file an array of entries,
// compact, in scan order. Unknown keys are ignored when reading.
//
// Value types; the functions share nothing and may run on any thread.
#include "main/audio/model/VST3Descriptor.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tq {

// One effect class of a bundle, as the host helper's scan reports it. Identity: classID.
struct VST3Class {
    std::string name;
    std::string classID;
    std::optional<std::string> vendor;
    std::optional<std::string> categories;

    const std::string& id() const { return classID; }
    bool operator==(const VST3Class&) const = default;
};

// One row of the catalogue: a class and the bundle it was scanned from. Two entries with the same
// bundle and class are the same row: the identity is path immediately followed by the class id.
struct VSTCatalogEntry {
    std::string path;
    VST3Class effect;

    std::string id() const { return path + effect.classID; }
    // The effect groups the entry is listed under: the "|"-separated categories without empty
    // parts and "Fx", in order; "Other effects" when nothing is left.
    std::vector<std::string> groups() const;
    bool operator==(const VSTCatalogEntry&) const = default;
};

// The size limit of a VST3 state, the same as the hosting core's.
inline constexpr size_t kMaximumVST3StateBytes = 0x2000000;

// What a scan may bring into the application, so that a hostile bundle costs little: the classes
// of one bundle (the host helper refuses a factory of more), the bytes of any text of a class,
// the rows of the whole catalogue (bundles past it are reported, not listed) and the sizes of
// the scan result and catalogue files read.
inline constexpr size_t kMaximumVST3Classes = 1024;
inline constexpr size_t kMaximumVST3TextBytes = 4096;
inline constexpr size_t kMaximumVST3CatalogueEntries = 4096;
inline constexpr size_t kMaximumVST3ScanBytes = size_t(4) << 20;
inline constexpr size_t kMaximumVST3CatalogueBytes = size_t(4) << 20;

// Throws PluginError "Invalid VST3 rack state." unless the path ends in ".vst3" (exact case),
// the class id is 32 hexadecimal digits and the state has at most kMaximumVST3StateBytes bytes.
// The name is not checked.
void validateVST3Descriptor(const VST3Descriptor& descriptor);

// The helper's scan result. Throws PluginError with the JSON reader's message when the text is
// not an array of classes, and when it lists more than kMaximumVST3Classes or a text is longer
// than kMaximumVST3TextBytes.
std::vector<VST3Class> decodeVST3Classes(const std::string& json);
std::string encodeVST3Classes(const std::vector<VST3Class>& classes);

std::string encodeVST3Catalogue(const std::vector<VSTCatalogEntry>& entries);
// Throws PluginError with the JSON reader's message, and past the limits above.
std::vector<VSTCatalogEntry> decodeVST3Catalogue(const std::string& json);

// The bytes of a scan result or catalogue file, opened without blocking. Throws PluginError when
// it is not a regular file, cannot be read or holds more than `maximum` bytes.
std::string readVST3File(const std::string& path, size_t maximum);

// $XDG_DATA_HOME/Tonquill/VST3 Catalogue.json.
std::string vst3CataloguePath();

// The catalogue as stored: empty when the file is missing, unreadable, damaged, not a regular
// file or larger than kMaximumVST3CatalogueBytes; entries whose
// bundle no longer exists are dropped. Never writes.
std::vector<VSTCatalogEntry> loadVST3Catalogue(const std::string& path = vst3CataloguePath());

// Writes the catalogue atomically, creating its folder. Returns false on failure (callers go on
// with the catalogue in memory).
bool saveVST3Catalogue(const std::vector<VSTCatalogEntry>& entries,
                       const std::string& path = vst3CataloguePath());

} // namespace tq
