#pragma once
// MetadataTemplate: a tagging batch's set-up saved for reuse (checked fields with values, rules,
// the artwork action), as a small JSON file with sorted keys. Decoding refuses missing or
// mistyped keys, unknown rules and bad Base64; `validate` refuses what could not be applied.
// Pure values; any thread.
#include "main/metadata/MetadataRules.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tq {

struct MetadataTemplate {
    std::optional<std::map<std::string, MetadataRule>> rules;
    int version = 1;
    std::string name;
    std::map<std::string, std::string> fields;
    bool applyArtwork = false;
    std::optional<std::vector<std::uint8_t>> artwork;
    std::string artworkMIME = "image/png";

    // Throws FileError(readCorruptFile) when the template cannot be used.
    void validate() const;
    // Pretty JSON with sorted keys ("rules" always written).
    std::string encoded() const;
    // Throws FileError(readCorruptFile) for anything the format does not allow.
    static MetadataTemplate decoded(std::string_view json);
};

// The eighteen field ids a batch may set.
bool isMetadataFieldId(const std::string& id);
// "image/png" or "image/jpeg" by the picture's signature; nothing for any other bytes.
std::optional<std::string> pictureMimeType(std::span<const std::uint8_t> bytes);

} // namespace tq
