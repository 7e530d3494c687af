#include "platform/audiofile/AudioFileLength.hpp"

#include "platform/audiofile/FFmpegCalls.hpp"
#include "platform/audiofile/RegularFileBytes.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

// Bytes per sample of the uncompressed subtypes; 0 for any other.
int sampleBytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

uint64_t littleEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}
uint64_t bigEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// What walking a container's chunks up to its sample data found.
enum class Walk { whole, cut, notThisContainer };

// RIFF/WAVE and RF64: 12 bytes of file header, then chunks of a 4-byte id, a 4-byte little-endian
// size and a body padded to an even length. RF64 keeps the true sizes in its "ds64" chunk.
Walk walkRiff(const RegularFileBytes& file, const unsigned char* head) {
    if (std::memcmp(head + 8, "WAVE", 4) != 0) return Walk::notThisContainer;
    int64_t at = 12;
    for (;;) {
        unsigned char chunk[8];
        if (at == file.size()) return Walk::whole; // no sample data: the reader judges that
        if (!file.read(at, chunk, 8)) return Walk::cut;
        const uint64_t size = littleEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) return Walk::whole;
        if (at + 8 + int64_t(size) > file.size()) return Walk::cut;
        // A pad byte missing after the last chunk is common and harmless.
        at = std::min(at + 8 + int64_t(size) + int64_t(size & 1), file.size());
    }
}

// Wave64: 16-byte GUIDs in place of ids, 8-byte sizes that count the 24-byte chunk header, bodies
// aligned to 8 bytes.
Walk walkWave64(const RegularFileBytes& file) {
    static const unsigned char data[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    int64_t at = 40;
    if (file.size() < at) return Walk::cut;
    for (;;) {
        unsigned char chunk[24];
        if (at == file.size()) return Walk::whole;
        if (!file.read(at, chunk, 24)) return Walk::cut;
        if (std::memcmp(chunk, data, 16) == 0) return Walk::whole;
        const uint64_t size = littleEndian(chunk + 16, 8);
        if (size < 24 || size > uint64_t(file.size() - at)) return Walk::cut;
        at += int64_t((size + 7) & ~uint64_t(7));
        if (at > file.size()) at = file.size();
    }
}

// AIFF and AIFF-C: "FORM", then chunks of a 4-byte id and a 4-byte big-endian size, bodies padded
// to an even length; the samples follow the 8 bytes of offset and block size that open "SSND".
Walk walkAiff(const RegularFileBytes& file, const unsigned char* head) {
    if (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0)
        return Walk::notThisContainer;
    int64_t at = 12;
    for (;;) {
        unsigned char chunk[16];
        if (at == file.size()) return Walk::whole;
        if (!file.read(at, chunk, 8)) return Walk::cut;
        if (std::memcmp(chunk, "SSND", 4) == 0) return file.read(at, chunk, 16) ? Walk::whole : Walk::cut;
        const uint64_t size = bigEndian(chunk + 4, 4);
        if (at + 8 + int64_t(size) > file.size()) return Walk::cut;
        at = std::min(at + 8 + int64_t(size) + int64_t(size & 1), file.size());
    }
}

// CAF: an 8-byte file header, then chunks of a 4-byte type and an 8-byte big-endian size; the
// samples follow the 4-byte edit count that opens "data", whose size may be -1 (to the end).
Walk walkCaf(const RegularFileBytes& file) {
    int64_t at = 8;
    for (;;) {
        unsigned char chunk[16];
        if (at == file.size()) return Walk::whole;
        if (!file.read(at, chunk, 12)) return Walk::cut;
        if (std::memcmp(chunk, "data", 4) == 0) return file.read(at, chunk, 16) ? Walk::whole : Walk::cut;
        const uint64_t size = bigEndian(chunk + 4, 8);
        if (size > uint64_t(file.size() - at - 12)) return Walk::cut;
        at += 12 + int64_t(size);
    }
}

// Where a container's sample chunk lies, and what its headers say of the samples.
struct SampleChunk {
    bool found = false;
    int64_t bytes = 0;        // sample bytes present: within the chunk's size and the file
    bool contradicts = false; // the headers cannot describe the samples that are there
};

SampleChunk riffSamples(const RegularFileBytes& file, bool rf64) {
    SampleChunk found;
    for (int64_t at = 12;;) {
        unsigned char chunk[8];
        if (!file.read(at, chunk, 8)) return found;
        const uint64_t size = littleEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            const int64_t present = file.size() - at - 8;
            // RF64 keeps the real size in "ds64" and streaming writers leave 0xFFFFFFFF: whatever
            // follows is the samples then.
            const bool open = rf64 || size == 0xFFFFFFFFull;
            found.found = true;
            found.bytes = open ? present : std::min(present, int64_t(size));
            return found;
        }
        at += 8 + int64_t(size) + int64_t(size & 1);
        if (at >= file.size()) return found;
    }
}

SampleChunk aiffSamples(const RegularFileBytes& file, const unsigned char* head) {
    SampleChunk found;
    const bool compressed = std::memcmp(head + 8, "AIFC", 4) == 0;
    for (int64_t at = 12;;) {
        // COMM: channels, frames, bits per sample, the 80-bit rate; AIFF-C adds its compression.
        unsigned char chunk[30];
        if (!file.read(at, chunk, 8)) return found;
        const uint64_t size = bigEndian(chunk + 4, 4);
        if (std::memcmp(chunk, "COMM", 4) == 0 && size >= 18 && file.read(at, chunk, size >= 22 ? 30 : 26)) {
            // Only integer samples are counted in bits; compressed ones may well say 0.
            const bool integers = !compressed || (size >= 22 && (std::memcmp(chunk + 26, "NONE", 4) == 0 ||
                                                                 std::memcmp(chunk + 26, "twos", 4) == 0 ||
                                                                 std::memcmp(chunk + 26, "sowt", 4) == 0));
            const uint64_t bits = bigEndian(chunk + 14, 2);
            if (integers && (bits == 0 || bits > 32)) found.contradicts = true;
        }
        if (std::memcmp(chunk, "SSND", 4) == 0) {
            // The body opens with the offset of the first sample and a block size.
            unsigned char offset[4];
            found.found = true;
            if (!file.read(at + 8, offset, 4)) return found;
            const int64_t body = std::min(file.size() - at - 8, int64_t(size));
            found.bytes = std::max<int64_t>(body - 8, 0);
            if (int64_t(bigEndian(offset, 4)) > found.bytes) found.contradicts = true;
            return found;
        }
        at += 8 + int64_t(size) + int64_t(size & 1);
        if (at >= file.size()) return found;
    }
}

} // namespace

bool containerEndsEarly(const char* path) {
    const RegularFileBytes file(path);
    unsigned char head[16];
    if (file.size() < 4 || !file.read(0, head, 4)) return false;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0;
    const bool wave64 = std::memcmp(head, "riff", 4) == 0;
    const bool aiff = std::memcmp(head, "FORM", 4) == 0;
    const bool caf = std::memcmp(head, "caff", 4) == 0;
    if (!riff && !wave64 && !aiff && !caf) return false;
    // A file that ends inside its own file header is cut whatever it claims to be.
    const size_t fileHeader = wave64 ? 16 : caf ? 8 : 12; // Wave64's 40 are checked by its walk
    if (!file.read(0, head, fileHeader)) return true;
    Walk walk = Walk::whole;
    if (riff)
        walk = walkRiff(file, head);
    else if (wave64)
        walk = walkWave64(file);
    else if (aiff)
        walk = walkAiff(file, head);
    else
        walk = walkCaf(file);
    return walk == Walk::cut;
}

bool containerContradictsSamples(const char* path, int64_t frames) {
    const RegularFileBytes file(path);
    unsigned char head[12];
    if (!file.read(0, head, 12)) return false;
    SampleChunk samples;
    if (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) {
        if (std::memcmp(head + 8, "WAVE", 4) != 0) return false;
        samples = riffSamples(file, std::memcmp(head, "RF64", 4) == 0);
    } else if (std::memcmp(head, "FORM", 4) == 0) {
        if (std::memcmp(head + 8, "AIFF", 4) != 0 && std::memcmp(head + 8, "AIFC", 4) != 0) return false;
        samples = aiffSamples(file, head);
    } else {
        return false;
    }
    if (samples.contradicts) return true;
    // A reader that finds no frames where the sample chunk holds bytes lost them to a damaged header.
    return frames == 0 && samples.found && samples.bytes > 0;
}

// libsndfile notes a shortened chunk in its log as "data : ANNOUNCED (should be ACTUAL)" (WAV)
// or "SSND : ..." (AIFF). The sizes that streaming writers leave (0 and 0xFFFFFFFF) are no such
// promise. For CAF it logs only the announced size ("data : N", which counts a 4-byte edit
// count as well) and shortens without a word, so that size is compared with the frames left.
bool soundFileEndsEarly(SNDFILE* handle) {
    SF_INFO info{};
    sf_command(handle, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    const bool caf = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_CAF;
    const int64_t frameBytes = int64_t(sampleBytes(info.format)) * info.channels;
    std::vector<char> log(65536);
    sf_command(handle, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    std::istringstream lines(std::string(log.data()));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos) continue;
        line.erase(0, at);
        if (line.rfind("data :", 0) != 0 && line.rfind("SSND :", 0) != 0) continue;
        unsigned long long announced = 0, actual = 0;
        const int fields = std::sscanf(line.c_str() + 6, " %llu (should be %llu)", &announced, &actual);
        if (fields == 2 && announced > actual && announced != 0xFFFFFFFFull && announced != 0) return true;
        if (fields == 1 && caf && frameBytes > 0 && announced >= 4 && announced < (1ull << 62) &&
            int64_t(announced - 4) / frameBytes > info.frames)
            return true;
    }
    return false;
}

int64_t promisedFrames(const AVFormatContext* format, int stream) {
    const AVStream* audio = format->streams[stream];
    const int rate = audio->codecpar->sample_rate;
    if (rate <= 0) return 0;
    const AVRational perFrame{1, rate};
    int64_t stated = 0;
    if (audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        stated = ff().av_rescale_q(audio->duration, audio->time_base, perFrame);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        stated = ff().av_rescale_q(format->duration, AV_TIME_BASE_Q, perFrame);
    if (stated <= 0) return 0;
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return 1;
    const AVCodecID codec = audio->codecpar->codec_id;
    if (ff().av_get_bits_per_sample(codec) > 0 || codec == AV_CODEC_ID_FLAC) return stated;
    return (stated + 1) / 2;
}

} // namespace tq
