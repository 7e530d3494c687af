#include "main/metadata/ID3Artwork.hpp"

#include "main/audio/clip/FileError.hpp"
#include "main/metadata/MetadataError.hpp"
#include "main/metadata/WaveDocument.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tq {
namespace {

constexpr std::uint64_t kMaxFrames = 268'435'454;

MetadataError unsupportedHeader() {
    return MetadataError(
        "Artwork", 1,
        "Artwork changes require plain ID3 v2.3 or v2.4. This file has an unsupported ID3 header; "
        "its original is untouched.");
}

bool isId3Chunk(const WaveChunk& chunk) {
    std::string id = chunk.idText();
    for (char& c : id)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return id == "id3 ";
}

} // namespace

std::uint32_t ID3Artwork::syncSafe(std::span<const std::uint8_t> data, std::size_t offset) {
    if (offset > data.size() || data.size() - offset < 4) throw corruptFileError();
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (data[offset + i] >= 0x80) throw corruptFileError();
        value = value << 7 | data[offset + i];
    }
    return value;
}

std::uint32_t ID3Artwork::big(std::span<const std::uint8_t> data, std::size_t offset) {
    return std::uint32_t(data[offset]) << 24 | std::uint32_t(data[offset + 1]) << 16 |
           std::uint32_t(data[offset + 2]) << 8 | std::uint32_t(data[offset + 3]);
}

std::array<std::uint8_t, 4> ID3Artwork::syncBytes(std::uint32_t value) {
    return {std::uint8_t(value >> 21 & 0x7F), std::uint8_t(value >> 14 & 0x7F),
            std::uint8_t(value >> 7 & 0x7F), std::uint8_t(value & 0x7F)};
}

std::array<std::uint8_t, 4> ID3Artwork::bigBytes(std::uint64_t value) {
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
            std::uint8_t(value)};
}

ID3Artwork::Tag ID3Artwork::frames(std::span<const std::uint8_t> tag) {
    if (tag.size() < 10 || std::memcmp(tag.data(), "ID3", 3) != 0 || (tag[3] != 3 && tag[3] != 4) ||
        tag[5] != 0)
        throw unsupportedHeader();
    Tag result;
    result.version = tag[3];
    const std::uint64_t end = 10 + std::uint64_t(syncSafe(tag, 6));
    if (tag.size() < end) throw corruptFileError();
    std::uint64_t p = 10;
    while (p < end) {
        if (tag[p] == 0) break;
        if (p + 10 > end) throw corruptFileError();
        const std::uint64_t n =
            result.version == 4 ? syncSafe(tag, std::size_t(p + 4)) : big(tag, std::size_t(p + 4));
        if (p + 10 + n > end) throw corruptFileError();
        Frame frame;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::uint8_t c = tag[p + i];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) throw corruptFileError();
            frame.id[i] = c;
        }
        frame.flags = {tag[p + 8], tag[p + 9]};
        frame.payload.assign(tag.begin() + std::ptrdiff_t(p + 10), tag.begin() + std::ptrdiff_t(p + 10 + n));
        result.frames.push_back(std::move(frame));
        p += 10 + n;
    }
    return result;
}

std::optional<std::vector<std::uint8_t>> ID3Artwork::image(std::span<const std::uint8_t> payload) {
    const std::size_t size = payload.size();
    if (size < 5) return std::nullopt;
    const auto mimeEnd = std::find(payload.begin() + 1, payload.end(), std::uint8_t(0));
    if (mimeEnd == payload.end()) return std::nullopt;
    const std::size_t description = std::size_t(mimeEnd - payload.begin()) + 2;
    if (description >= size) return std::nullopt;
    std::size_t picture = 0;
    switch (payload[0]) {
    case 0:
    case 3: {
        const auto end =
            std::find(payload.begin() + std::ptrdiff_t(description), payload.end(), std::uint8_t(0));
        if (end == payload.end()) return std::nullopt;
        picture = std::size_t(end - payload.begin()) + 1;
        break;
    }
    case 1:
    case 2: {
        std::size_t p = description;
        for (; p + 1 < size; p += 2)
            if (payload[p] == 0 && payload[p + 1] == 0) break;
        if (p + 1 >= size) return std::nullopt;
        picture = p + 2;
        break;
    }
    default:
        return std::nullopt;
    }
    if (picture >= size) return std::nullopt;
    return std::vector<std::uint8_t>(payload.begin() + std::ptrdiff_t(picture), payload.end());
}

std::vector<std::uint8_t> ID3Artwork::rewrite(const std::optional<std::span<const std::uint8_t>>& tag,
                                              const std::optional<std::vector<std::uint8_t>>& image,
                                              const std::string& mime) {
    Tag parsed = tag ? frames(*tag) : Tag{};
    std::erase_if(parsed.frames, [](const Frame& f) { return f.idText() == "APIC"; });
    if (image) {
        Frame apic;
        std::memcpy(apic.id.data(), "APIC", 4);
        apic.payload.push_back(0);
        apic.payload.insert(apic.payload.end(), mime.begin(), mime.end());
        apic.payload.insert(apic.payload.end(), {0, 3, 0});
        apic.payload.insert(apic.payload.end(), image->begin(), image->end());
        parsed.frames.push_back(std::move(apic));
    }
    std::uint64_t bodySize = 0;
    for (const Frame& f : parsed.frames)
        bodySize += 10 + f.payload.size();
    if (bodySize > kMaxFrames) throw FileError(FileError::writeUnknown);
    std::vector<std::uint8_t> out{'I', 'D', '3', std::uint8_t(parsed.version), 0, 0};
    out.reserve(std::size_t(10 + bodySize));
    const auto size = syncBytes(std::uint32_t(bodySize));
    out.insert(out.end(), size.begin(), size.end());
    for (const Frame& f : parsed.frames) {
        out.insert(out.end(), f.id.begin(), f.id.end());
        const auto n =
            parsed.version == 4 ? syncBytes(std::uint32_t(f.payload.size())) : bigBytes(f.payload.size());
        out.insert(out.end(), n.begin(), n.end());
        out.insert(out.end(), f.flags.begin(), f.flags.end());
        out.insert(out.end(), f.payload.begin(), f.payload.end());
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> WaveDocument::artwork() const {
    const auto chunk = std::find_if(chunks.begin(), chunks.end(), isId3Chunk);
    if (chunk == chunks.end()) return std::nullopt;
    try {
        const ID3Artwork::Tag tag = ID3Artwork::frames(chunk->payload.span());
        for (const ID3Artwork::Frame& frame : tag.frames)
            if (frame.idText() == "APIC" && frame.flags[0] == 0 && frame.flags[1] == 0)
                return ID3Artwork::image(frame.payload);
    } catch (const std::exception&) {
        // A damaged or unsupported tag reads as no artwork.
    }
    return std::nullopt;
}

WaveDocument WaveDocument::withArtwork(const std::optional<std::vector<std::uint8_t>>& image,
                                       const std::string& mime) const {
    if (std::count_if(chunks.begin(), chunks.end(), isId3Chunk) > 1)
        throw MetadataError("Artwork", 2, "Multiple ID3 chunks found. Artwork was not changed.");
    const auto old = std::find_if(chunks.begin(), chunks.end(), isId3Chunk);
    std::optional<std::span<const std::uint8_t>> tag;
    if (old != chunks.end()) tag = old->payload.span();
    std::vector<std::uint8_t> rewritten = ID3Artwork::rewrite(tag, image, mime);
    std::vector<WaveChunk> list;
    list.reserve(chunks.size() + 1);
    for (const WaveChunk& chunk : chunks)
        if (!isId3Chunk(chunk)) list.push_back(chunk);
    list.push_back(WaveChunk::make("id3 ", ByteSlice(std::move(rewritten))));
    return WaveDocument(std::move(list));
}

} // namespace tq
