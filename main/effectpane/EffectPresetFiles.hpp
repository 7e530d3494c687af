#pragma once
// The two files that keep one rack slot's settings outside a rack:
//
// The single-effect preset file, a RackPreset of version 1 holding exactly one slot, written as
// rack files are: UTF-8 JSON, pretty-printed, keys sorted in every object, whole numbers without a
// fraction. A file is read only when it is a regular file of at most 67,108,863 bytes; any layout
// of JSON is accepted. Its version, its one slot and that slot's kind are checked against the slot
// it is loaded into.
//
// The personal preset file of the personal library: one compact JSON object with "id" (a UUID,
// which names the file the library writes), "name" and "effect" (a slot in the rack coding). All
// three are required; the id is parsed as a UUID before it can name anything.
//
// Descriptors in both are data: a VST3 bundle they name is loaded only if it is a scanned effect
// of the VST3 folders, and an LV2 plug-in is found by URI among the installed ones.
//
// Plain functions, no Qt; any thread.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/model/RackPreset.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// One byte less than 64 MiB: the largest preset file either reader takes.
inline constexpr std::uint64_t effectPresetByteLimit = 67108863;

// The refusal of a preset that is not one slot of the target's kind.
inline constexpr const char* sameTypePresetMessage = "Choose a single-effect preset of the same type.";

// The display name of a slot: its VST3 plug-in's name, else its LV2 plug-in's, else its kind's.
std::string effectDisplayName(const RackEffect& effect);

// The text of a single-effect preset file for `effect`: version 1, the slot's display name, the
// one slot. Throws PluginError when the slot cannot be encoded.
std::string encodeSingleEffectPreset(const RackEffect& effect);
// The slot of a single-effect preset file's text, for a target of `kind`. Throws PluginError: the
// reader's error for text that is no preset, sameTypePresetMessage for another version, another
// number of slots or another kind.
RackEffect decodeSingleEffectPreset(std::string_view text, EffectKind kind);
// Reads the file at `path` (a regular file within effectPresetByteLimit) and decodes it as above.
RackEffect readSingleEffectPreset(const std::string& path, EffectKind kind);

// One preset of the personal library.
struct PersonalEffectPreset {
    // The preset's identity; the name of the file the library writes for it.
    Uuid id;
    std::string name;
    // The whole slot, plug-in descriptors and their states included.
    RackEffect effect{EffectKind::compressor};
    // The file it was read from, which rename and remove act on (empty for a preset not yet
    // saved). Not stored in the file: a copied file whose name differs from its id is still the
    // one file of that preset.
    std::string file;

    bool operator==(const PersonalEffectPreset&) const = default;
};

// Compact JSON text of a personal preset. Throws PluginError when it cannot be encoded.
std::string encodePersonalEffectPreset(const PersonalEffectPreset& preset);
// A personal preset from its file's text; throws PluginError when a key is missing or wrong. Text
// whose first token does not open an object is refused before it is parsed, and members other
// than the three are skipped as they are parsed, so no tree is built for what cannot be kept.
PersonalEffectPreset decodePersonalEffectPreset(std::string_view text);
// The first character of JSON text that is not white space (after a UTF-8 byte order mark); none
// when the text holds no other.
std::optional<char> firstJsonToken(std::string_view text);

} // namespace tq
