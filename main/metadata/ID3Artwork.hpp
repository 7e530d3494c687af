#pragma once
// ID3Artwork: the small ID3v2.3/2.4 reader and writer behind WAV cover art (the `id3 ` chunk).
// Only plain tags are handled: any header flag (unsynchronisation, extended header, experimental,
// footer) or another major version is refused with a message; frame payloads are kept as stored.
// Pure functions; any thread.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

struct ID3Artwork {
    struct Frame {
        std::array<std::uint8_t, 4> id{};
        std::array<std::uint8_t, 2> flags{};
        std::vector<std::uint8_t> payload;
        std::string idText() const { return std::string(id.begin(), id.end()); }
    };

    // The syncsafe integer at `offset`; FileError(readCorruptFile) past the end or on a byte ≥ 0x80.
    static std::uint32_t syncSafe(std::span<const std::uint8_t> data, std::size_t offset);
    // The 32-bit big-endian integer at `offset` (the caller checked the bytes exist).
    static std::uint32_t big(std::span<const std::uint8_t> data, std::size_t offset);
    static std::array<std::uint8_t, 4> syncBytes(std::uint32_t value);
    static std::array<std::uint8_t, 4> bigBytes(std::uint64_t value);

    struct Tag {
        int version = 3;
        std::vector<Frame> frames;
    };
    // The major version and frames of a tag; MetadataError("Artwork", 1) for an unsupported header.
    static Tag frames(std::span<const std::uint8_t> tag);
    // The picture bytes of an APIC payload, if it holds any.
    static std::optional<std::vector<std::uint8_t>> image(std::span<const std::uint8_t> payload);
    // A new tag: `tag`'s frames without pictures, plus one front-cover APIC of `image` when given.
    static std::vector<std::uint8_t> rewrite(const std::optional<std::span<const std::uint8_t>>& tag,
                                             const std::optional<std::vector<std::uint8_t>>& image,
                                             const std::string& mime);
};

} // namespace tq
