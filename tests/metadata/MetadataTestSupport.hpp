// Small WAV files assembled chunk by chunk for the tagging tests.
#pragma once

#include "main/metadata/WaveDocument.hpp"
#include "tests/support/TestSupport.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tq::metadatatest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

inline void save(const std::string& path, const Bytes& data) {
    testsupport::writeFile(path, std::string(data.begin(), data.end()));
}

inline Bytes load(const std::string& path) {
    return bytes(testsupport::readFile(path));
}

inline void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// One chunk with its header and (when `pad` is given) the pad byte of an odd payload.
inline Bytes chunk(std::string_view id, const Bytes& payload, int pad = 0) {
    Bytes out = bytes(id);
    put32(out, std::uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() % 2 && pad >= 0) out.push_back(std::uint8_t(pad));
    return out;
}

// "fmt " of 16-bit stereo 48 kHz PCM.
inline Bytes formatChunk() {
    Bytes fmt;
    const auto add16 = [&](std::uint16_t v) {
        fmt.push_back(std::uint8_t(v));
        fmt.push_back(std::uint8_t(v >> 8));
    };
    add16(1), add16(2), put32(fmt, 48000), put32(fmt, 48000 * 4), add16(4), add16(16);
    return chunk("fmt ", fmt);
}

// A whole RIFF/WAVE file of `body` (the chunks); `sizeDelta` falsifies the RIFF size.
inline Bytes riff(const Bytes& body, int sizeDelta = 0) {
    Bytes out = bytes("RIFF");
    put32(out, std::uint32_t(body.size() + 4 + sizeDelta));
    Bytes wave = bytes("WAVE");
    out.insert(out.end(), wave.begin(), wave.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A plain file: fmt, then `between`, then 400 bytes of data (100 stereo frames), then `after`.
inline Bytes wav(const Bytes& between = {}, const Bytes& after = {}) {
    Bytes samples(400);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint8_t(i * 7 + 3);
    return riff(concat({formatChunk(), between, chunk("data", samples), after}));
}

inline Bytes infoList(std::initializer_list<std::pair<std::string, std::string>> fields) {
    Bytes payload = bytes("INFO");
    for (const auto& [id, value] : fields) {
        Bytes v = bytes(value);
        v.push_back(0);
        const Bytes c = chunk(id, v);
        payload.insert(payload.end(), c.begin(), c.end());
    }
    return chunk("LIST", payload);
}

} // namespace tq::metadatatest
