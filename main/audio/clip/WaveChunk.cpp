#include "main/audio/clip/WaveChunk.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

namespace tq {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

uint32_t littleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::optional<std::vector<uint8_t>> smallWaveChunk(const std::filesystem::path& file,
                                                   std::string_view identifier) {
    constexpr uint64_t largestBody = 16777216;
    std::unique_ptr<std::FILE, FileCloser> handle(std::fopen(file.c_str(), "rb"));
    if (!handle) return std::nullopt;
    std::FILE* f = handle.get();
    if (fseeko(f, 0, SEEK_END) != 0) return std::nullopt;
    const off_t length = ftello(f);
    if (length < 0 || fseeko(f, 0, SEEK_SET) != 0) return std::nullopt;
    const uint64_t fileLength = uint64_t(length);

    unsigned char header[12];
    if (std::fread(header, 1, 12, f) != 12) return std::nullopt;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return std::nullopt;

    // The walk is bounded by the file's real length, not by the RIFF size field.
    uint64_t offset = 12;
    while (true) {
        if (offset > fileLength || fileLength - offset < 8) return std::nullopt;
        unsigned char chunk[8];
        if (fseeko(f, off_t(offset), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8) return std::nullopt;
        const uint64_t size = littleEndian32(chunk + 4);
        if (size > fileLength - offset - 8) return std::nullopt;
        if (identifier.size() == 4 && std::memcmp(chunk, identifier.data(), 4) == 0) {
            if (size > largestBody) return std::nullopt;
            std::vector<uint8_t> body(size);
            if (size > 0 && std::fread(body.data(), 1, size, f) != size) return std::nullopt;
            return body;
        }
        offset += 8 + size + (size & 1);
    }
}

} // namespace tq
