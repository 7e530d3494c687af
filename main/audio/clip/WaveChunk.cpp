#include "main/audio/clip/WaveChunk.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A regular file only, opened without waiting: a FIFO would hold the open until something wrote.
std::FILE* openRegular(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* handle = ::fdopen(fd, "rb");
    if (!handle) ::close(fd);
    return handle;
}

uint32_t littleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::optional<std::vector<uint8_t>> smallWaveChunk(const std::filesystem::path& file,
                                                   std::string_view identifier) {
    constexpr uint64_t largestBody = 16777216;
    std::unique_ptr<std::FILE, FileCloser> handle(openRegular(file));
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
