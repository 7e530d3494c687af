// The WAV writer of AudioClip: the one place the application turns a clip into WAV bytes.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <bit>
#include <cmath>
#include <cstring>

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
    uint8_t* position() const { return out; }

  private:
    uint8_t* out;
};

int16_t pcm16(float x) {
    if (x >= 1 || std::isnan(x)) return 32767;
    if (x < -1) return -32768;
    if (x < 0) return int16_t(x * 32768.0f);
    return int16_t(x * 32767.0f);
}

} // namespace

std::vector<uint8_t> AudioClip::wav(bool floatSamples, const std::optional<std::string>& spatialTag) const {
    const uint64_t channelCount = channels.size();
    const uint64_t frameCount = uint64_t(frames());
    const uint64_t bytesPerSample = floatSamples ? 4 : 2;
    const bool extensible = channelCount >= 3;
    const uint64_t tagLength = spatialTag ? spatialTag->size() : 0;
    const uint64_t headerPart = extensible ? 60 : 36;
    const uint64_t tagPart = spatialTag ? 8 + tagLength + (tagLength & 1) : 0;
    const uint64_t blockAlign = channelCount * bytesPerSample;

    // Header fields are 16 and 32 bits wide; a clip they cannot describe is refused rather than
    // written with wrapped sizes that players would misread.
    if (channelCount > 65535 || blockAlign > 65535)
        throw pluginError("This audio has too many channels to be written as a WAV file.");
    if (!(rate >= 0 && rate < 4294967296.0))
        throw pluginError("This audio’s sample rate cannot be written into a WAV file.");
    const uint64_t sampleRate = uint64_t(rate);
    const uint64_t byteRate = sampleRate * blockAlign;
    if (byteRate > 0xFFFFFFFFull)
        throw pluginError("This audio’s sample rate cannot be written into a WAV file.");
    const uint64_t limit = 0xFFFFFFFFull;
    if (frameCount > limit / std::max<uint64_t>(blockAlign, 1) || headerPart + tagPart > limit ||
        frameCount * blockAlign > limit - headerPart - tagPart)
        throw pluginError(
            "This audio is too long to be written as a WAV file: its samples would exceed the 4 GiB "
            "that a WAV file can hold. Save a shorter section.");
    const uint64_t dataSize = frameCount * blockAlign;
    const uint64_t riffSize = headerPart + tagPart + dataSize;

    std::vector<uint8_t> file(size_t(riffSize + 8));
    ByteWriter w(file.data());
    w.text("RIFF");
    w.u32(uint32_t(riffSize));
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

    uint8_t* out = w.position();
    const size_t channelTotal = size_t(channelCount);
    for (size_t c = 0; c < channelTotal; ++c) {
        const float* source = channels[c]->data();
        if (floatSamples) {
            uint8_t* target = out + c * 4;
            for (uint64_t i = 0; i < frameCount; ++i, target += blockAlign)
                std::memcpy(target, source + i, 4);
        } else {
            uint8_t* target = out + c * 2;
            for (uint64_t i = 0; i < frameCount; ++i, target += blockAlign) {
                const int16_t value = pcm16(source[i]);
                std::memcpy(target, &value, 2);
            }
        }
    }
    return file;
}

} // namespace tq
