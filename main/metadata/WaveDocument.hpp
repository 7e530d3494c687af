#pragma once
// WaveDocument: a RIFF/WAVE file as its list of top-level chunks, for tagging without decoding.
//
// Only plain RIFF/WAVE is read (RF64 and BW64 are refused as damaged): the RIFF size must match the
// file exactly, every chunk and its pad byte must fit, and "fmt " and "data" must be present.
// Chunks that tagging does not replace pass through byte for byte, in their order; only their
// sizes are recomputed and pad bytes written as zero. Offsets and sizes are 64-bit throughout.
//
// The INFO and broadcast (bext) fields are read into one values map and written back by `edited`;
// the ID3 artwork lives in the `id3 ` chunk (see ID3Artwork.hpp). Every function is pure and may
// run on any thread. Failures are FileErrors (corrupt file 259, write 512, encoding 517,
// missing property 1570) or MetadataErrors with their own message.
#include "main/metadata/ByteSlice.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

struct WaveChunk {
    std::array<std::uint8_t, 4> id{};
    ByteSlice payload;

    static WaveChunk make(std::string_view id, ByteSlice payload);
    // The identifier as text (its four bytes, whatever they are).
    std::string idText() const { return std::string(id.begin(), id.end()); }
    bool is(std::string_view text) const;
};

// Field id → text; an absent key leaves a field unchanged, an empty value clears it.
using MetadataValues = std::map<std::string, std::string>;

class WaveDocument {
  public:
    std::vector<WaveChunk> chunks;

    WaveDocument() = default;
    // A document of a chunk list, unchecked.
    explicit WaveDocument(std::vector<WaveChunk> list) : chunks(std::move(list)) {}
    // The document of a whole file's bytes; throws FileError(readCorruptFile) when refused.
    static WaveDocument read(std::vector<std::uint8_t> file);
    static WaveDocument read(const ByteSlice& file);

    // The chunks between byte offsets [from, to) of `data`.
    static std::vector<WaveChunk> parseChunks(const ByteSlice& data, std::uint64_t from, std::uint64_t to);
    // The chunks with headers and pad bytes, without a RIFF header.
    static std::vector<std::uint8_t> encodeChunks(const std::vector<WaveChunk>& chunks);
    // The whole file: "RIFF", size, "WAVE" and the chunks; FileError(writeUnknown) above 4 GiB.
    std::vector<std::uint8_t> encoded() const;
    // The low 32 bits of `value`, little-endian.
    static std::array<std::uint8_t, 4> word(std::uint64_t value);
    // A stored text: the bytes before the first zero, as UTF-8 or else ISO Latin-1.
    static std::string text(std::span<const std::uint8_t> bytes);

    // The INFO sub-chunks of every LIST/INFO chunk, in order.
    std::vector<WaveChunk> info() const;
    // Every INFO sub-chunk and every bext field.
    MetadataValues values() const;
    // The whole new file with LIST/INFO and bext rebuilt from `values`, every other chunk kept.
    std::vector<std::uint8_t> edited(const MetadataValues& values) const;

    // The embedded picture of the `id3 ` chunk, if any; never fails.
    std::optional<std::vector<std::uint8_t>> artwork() const;
    // A document whose `id3 ` chunk (moved last) holds the tag rewritten with `image` (none
    // removes the pictures) of type `mime`.
    WaveDocument withArtwork(const std::optional<std::vector<std::uint8_t>>& image,
                             const std::string& mime) const;
};

// The taggable fields: INFO ids with their titles, and the bext text fields at their offsets.
struct MetadataField {
    std::string id;
    std::string title;
    int offset = 0;
    int length = 0;

    static const std::vector<MetadataField>& info();
    static const std::vector<MetadataField>& broadcast();
};

} // namespace tq
