// The WAV writer of AudioClip: the one place the application turns a clip into WAV bytes, either
// as one byte vector (wav) or streamed block by block into a file (writeWav). Both share the
// header and the interleaving below, so they produce the same bytes.
#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tq {

static_assert(std::endian::native == std::endian::little,
              "the WAV writer stores samples as they lie in memory");

namespace {

class ByteWriter {
  public:
    explicit ByteWriter(uint8_t* out) : out(out) {}
    void text(const char* four) { bytes(four, 4); }
    void u16(uint16_t value) { bytes(&value, 2); }
    void u32(uint32_t value) { bytes(&value, 4); }
    void bytes(const void* data, size_t count) {
        if (count) std::memcpy(out, data, count);
        out += count;
    }

  private:
    uint8_t* out;
};

int16_t pcm16(float x) {
    if (x >= 1 || std::isnan(x)) return 32767;
    if (x < -1) return -32768;
    if (x < 0) return int16_t(x * 32768.0f);
    return int16_t(x * 32767.0f);
}

// The shape of the file a clip becomes, checked before a single byte is produced.
class WavLayout {
  public:
    WavLayout(const AudioClip& clip, bool floatSamples, const std::optional<std::string>& spatialTag)
        : clip(clip), floatSamples(floatSamples), spatialTag(spatialTag) {
        channelCount = clip.channels.size();
        frameCount = uint64_t(clip.frames());
        bytesPerSample = floatSamples ? 4 : 2;
        extensible = channelCount >= 3;
        tagLength = spatialTag ? spatialTag->size() : 0;
        const uint64_t headerPart = extensible ? 60 : 36;
        const uint64_t tagPart = spatialTag ? 8 + tagLength + (tagLength & 1) : 0;
        blockAlign = channelCount * bytesPerSample;

        // Header fields are 16 and 32 bits wide; a clip they cannot describe is refused rather
        // than written with wrapped sizes that players would misread.
        if (channelCount > 65535 || blockAlign > 65535)
            throw pluginError("This audio has too many channels to be written as a WAV file.");
        if (!(clip.rate >= 0 && clip.rate < 4294967296.0))
            throw pluginError("This audio’s sample rate cannot be written into a WAV file.");
        sampleRate = uint64_t(clip.rate);
        byteRate = sampleRate * blockAlign;
        if (byteRate > 0xFFFFFFFFull)
            throw pluginError("This audio’s sample rate cannot be written into a WAV file.");
        const uint64_t limit = 0xFFFFFFFFull;
        if (frameCount > limit / std::max<uint64_t>(blockAlign, 1) || headerPart + tagPart > limit ||
            frameCount * blockAlign > limit - headerPart - tagPart)
            throw pluginError("This audio is too long to be written as a WAV file: its samples would "
                              "exceed the 4 GiB that a WAV file can hold. Save a shorter section.");
        dataSize = frameCount * blockAlign;
        headerSize = 8 + headerPart + tagPart;
    }

    uint64_t frames() const { return frameCount; }
    uint64_t frameBytes() const { return blockAlign; }
    // Everything before the samples: RIFF, fmt, the optional tqaf chunk and the data chunk header.
    uint64_t headerBytes() const { return headerSize; }
    uint64_t fileBytes() const { return headerSize + dataSize; }

    void writeHeader(uint8_t* out) const {
        ByteWriter w(out);
        w.text("RIFF");
        w.u32(uint32_t(headerSize - 8 + dataSize));
        w.text("WAVE");
        w.text("fmt ");
        w.u32(extensible ? 40 : 16);
        w.u16(extensible ? 0xFFFE : floatSamples ? 3 : 1);
        w.u16(uint16_t(channelCount));
        w.u32(uint32_t(sampleRate));
        w.u32(uint32_t(byteRate));
        w.u16(uint16_t(blockAlign));
        w.u16(uint16_t(bytesPerSample * 8));
        if (extensible) {
            static const uint8_t guidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            w.u16(22);
            w.u16(uint16_t(bytesPerSample * 8));
            w.u32(0);
            w.u32(floatSamples ? 3 : 1);
            w.bytes(guidTail, sizeof guidTail);
        }
        if (spatialTag) {
            w.text("tqaf");
            w.u32(uint32_t(tagLength));
            w.bytes(spatialTag->data(), tagLength);
            if (tagLength & 1) w.bytes("", 1);
        }
        w.text("data");
        w.u32(uint32_t(dataSize));
    }

    // Frames [first, first + count) interleaved into `out` (count * frameBytes() bytes).
    void interleave(uint8_t* out, uint64_t first, uint64_t count) const {
        // An empty clip's channels have no storage to copy from.
        if (count == 0) return;
        for (size_t c = 0; c < size_t(channelCount); ++c) {
            const float* source = clip.channels[c]->data() + first;
            if (floatSamples) {
                if (channelCount == 1) {
                    std::memcpy(out, source, size_t(count) * 4);
                } else if (channelCount == 2) {
                    // The common case, with a fixed stride the compiler can keep in registers.
                    uint8_t* target = out + c * 4;
                    for (uint64_t i = 0; i < count; ++i)
                        std::memcpy(target + i * 8, source + i, 4);
                } else {
                    uint8_t* target = out + c * 4;
                    for (uint64_t i = 0; i < count; ++i, target += blockAlign)
                        std::memcpy(target, source + i, 4);
                }
            } else {
                uint8_t* target = out + c * 2;
                for (uint64_t i = 0; i < count; ++i, target += blockAlign) {
                    const int16_t value = pcm16(source[i]);
                    std::memcpy(target, &value, 2);
                }
            }
        }
    }

  private:
    const AudioClip& clip;
    bool floatSamples;
    const std::optional<std::string>& spatialTag;
    uint64_t channelCount = 0, frameCount = 0, bytesPerSample = 0, tagLength = 0, blockAlign = 0;
    uint64_t sampleRate = 0, byteRate = 0, dataSize = 0, headerSize = 0;
    bool extensible = false;
};

[[noreturn]] void writeFailure(const std::string& path, int error) {
    throw pluginError("Could not write " + path + ": " + std::strerror(error));
}

void writeAll(int fd, const uint8_t* data, size_t size, const std::string& path) {
    if (const int error = files::writeAll(fd, data, size)) writeFailure(path, error);
}

// Streams the file to `path` in blocks of a few hundred kilobytes. Once the file is opened, a
// failure removes it: what it holds then is neither the old contents nor a valid file.
void streamWav(const WavLayout& layout, const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) writeFailure(path, errno);
    try {
        // Whole frames, about 256 KiB at a time: large enough that each write is cheap, small
        // enough to stay in the cache between interleaving and writing.
        const uint64_t blockFrames =
            std::max<uint64_t>(1, (uint64_t(256) << 10) / std::max<uint64_t>(layout.frameBytes(), 1));
        std::vector<uint8_t> block(size_t(
            std::max(layout.headerBytes(), std::min(layout.frames(), blockFrames) * layout.frameBytes())));
        layout.writeHeader(block.data());
        writeAll(fd, block.data(), size_t(layout.headerBytes()), path);
        for (uint64_t first = 0; first < layout.frames(); first += blockFrames) {
            const uint64_t count = std::min(blockFrames, layout.frames() - first);
            layout.interleave(block.data(), first, count);
            writeAll(fd, block.data(), size_t(count * layout.frameBytes()), path);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        writeFailure(path, error);
    }
}

} // namespace

std::vector<uint8_t> AudioClip::wav(bool floatSamples, const std::optional<std::string>& spatialTag) const {
    const WavLayout layout(*this, floatSamples, spatialTag);
    std::vector<uint8_t> file(size_t(layout.fileBytes()));
    layout.writeHeader(file.data());
    layout.interleave(file.data() + layout.headerBytes(), 0, layout.frames());
    return file;
}

void AudioClip::writeWav(const std::filesystem::path& file, bool floatSamples,
                         const std::optional<std::string>& spatialTag, WavWrite mode) const {
    // Checked first: a clip that cannot be written leaves no file and no temporary behind.
    const WavLayout layout(*this, floatSamples, spatialTag);
    const std::string target = file.string();
    if (mode == WavWrite::inPlace) return streamWav(layout, target);
    const std::string temporary = siblingTemporaryPath(target);
    try {
        streamWav(layout, temporary);
        commitFile(temporary, target);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace tq
