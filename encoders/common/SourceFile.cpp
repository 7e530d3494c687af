#include "encoders/common/SourceFile.hpp"

#include "platform/audiofile/RegularFileBytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tq {

namespace {

uint32_t bigEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// One MPEG audio frame header: its length in bytes, and what the decoder sets up from it.
struct MpegFrame {
    int bytes = 0;
    int version = 0; // 1, 2 or 25 (2.5)
    int rate = 0;
    bool mono = false;
    int samples = 0;
};

bool parseMpegFrame(const unsigned char* h, MpegFrame& frame) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    const int versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    const int layer = 4 - layerBits;
    const bool v1 = versionBits == 3;
    static const int kbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 II, III
    };
    static const int rates[3] = {44100, 48000, 32000};
    const int bitrate = 1000 * kbps[v1 ? layer - 1 : (layer == 1 ? 3 : 4)][bitrateIndex];
    frame.version = v1 ? 1 : versionBits == 2 ? 2 : 25;
    frame.rate = rates[rateIndex] / (v1 ? 1 : versionBits == 2 ? 2 : 4);
    frame.mono = (h[3] >> 6) == 3;
    frame.samples = layer == 1 ? 384 : layer == 3 && !v1 ? 576 : 1152;
    if (layer == 1)
        frame.bytes = (12 * bitrate / frame.rate + padding) * 4;
    else
        frame.bytes = (layer == 3 && !v1 ? 72 : 144) * bitrate / frame.rate + padding;
    return frame.bytes >= 4;
}

} // namespace

MpegFrames walkMpegFrames(const std::string& path) {
    const RegularFileBytes file(path);
    MpegFrames walked;
    int64_t at = 0;
    bool first = true;
    MpegFrame start;
    unsigned char header[10];
    while (file.read(at, header, 4)) {
        // ID3v2 tags, at the start or between joined streams: a syncsafe size after 10 bytes.
        if (std::memcmp(header, "ID3", 3) == 0) {
            if (!file.read(at, header, 10)) break;
            at += 10 + (int64_t(header[6] & 0x7F) << 21 | int64_t(header[7] & 0x7F) << 14 |
                        int64_t(header[8] & 0x7F) << 7 | int64_t(header[9] & 0x7F));
            continue;
        }
        MpegFrame frame;
        // The walk ends where frames stop following one another (a trailing tag, or damage).
        if (!parseMpegFrame(header, frame)) break;
        if (first) {
            start = frame;
            first = false;
        } else if (frame.mono != start.mono || frame.rate != start.rate || frame.version != start.version) {
            walked.changeMode = true;
        }
        walked.samples += frame.samples;
        at += frame.bytes;
    }
    return walked;
}

bool oggHasSeveralStreams(const std::string& path) {
    const RegularFileBytes file(path);
    unsigned char header[27 + 255];
    if (!file.read(0, header, 4) || std::memcmp(header, "OggS", 4) != 0) return false;
    int starts = 0;
    int64_t at = 0;
    std::vector<char> window(65536);
    while (at < file.size()) {
        if (!file.read(at, header, 27) || std::memcmp(header, "OggS", 4) != 0) {
            // Damage between pages: the decoders resynchronise on the next capture pattern, so the
            // scan does too.
            int64_t next = -1;
            for (int64_t from = at + 1; next < 0 && from < file.size(); from += int64_t(window.size()) - 3) {
                const size_t count = size_t(std::min<int64_t>(int64_t(window.size()), file.size() - from));
                if (count < 4 || !file.read(from, window.data(), count)) break;
                for (size_t i = 0; i + 4 <= count; ++i)
                    if (std::memcmp(&window[i], "OggS", 4) == 0) {
                        next = from + int64_t(i);
                        break;
                    }
            }
            if (next < 0) break;
            at = next;
            continue;
        }
        // A page that begins a logical stream; a second one is a second stream.
        if (header[5] & 0x02) ++starts;
        if (starts > 1) return true;
        const int segments = header[26];
        if (!file.read(at + 27, header + 27, size_t(segments))) break;
        int64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += header[27 + i];
        at += 27 + segments + body;
    }
    return false;
}

bool aiffWithoutSampleSize(const std::string& path) {
    const RegularFileBytes file(path);
    unsigned char header[12];
    if (!file.read(0, header, 12) || std::memcmp(header, "FORM", 4) != 0) return false;
    const bool compressedForm = std::memcmp(header + 8, "AIFC", 4) == 0;
    if (!compressedForm && std::memcmp(header + 8, "AIFF", 4) != 0) return false;
    int64_t at = 12;
    unsigned char chunk[8 + 22];
    while (file.read(at, chunk, 8)) {
        const int64_t size = bigEndian32(chunk + 4);
        if (std::memcmp(chunk, "COMM", 4) == 0) {
            // channels (2), frames (4), bits per sample (2), rate (10), then AIFF-C's compression.
            const size_t wanted = compressedForm ? 22 : 18;
            if (size < int64_t(wanted) || !file.read(at + 8, chunk + 8, wanted)) return false;
            const unsigned bits = unsigned(chunk[8 + 6]) << 8 | chunk[8 + 7];
            if (bits != 0) return false;
            if (!compressedForm) return true;
            // Compressed AIFF-C codecs define their own sample size; only integer PCM relies on it.
            const unsigned char* type = chunk + 8 + 18;
            for (const char* pcm : {"NONE", "twos", "sowt", "raw "})
                if (std::memcmp(type, pcm, 4) == 0) return true;
            return false;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
}

QuietStandardError::~QuietStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
}

} // namespace tq
