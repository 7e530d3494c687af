#pragma once
// SourceAudioFormat: what the file a document came from was: rate, channels, declared sample
// depth, PCM or float, bit rate, container and, for broadcast WAV, its track names. Editing
// always happens on 32-bit float at the document's rate, so this record is the only place the
// imported format survives. A plain value; read() does file work and may run on any thread.
//
// What the Linux libraries report is mapped as follows. Linear PCM (integer or float, in any
// container): bits as declared, bit rate channels × rate × bits. Everything else counts as
// compressed (pcm false): lossless codecs (FLAC, ALAC) keep the bit depth their stream declares,
// lossy ones have 0; the bit rate is the stream's own when FFmpeg knows it (CBR MP3, Vorbis
// nominal, AAC), otherwise the file's average (FLAC, VBR MP3, Opus), absent when neither is known.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tq {

struct SourceAudioFormat {
    double rate = 0;
    int64_t channels = 0;
    int64_t bits = 0;
    bool floating = false;
    bool pcm = false;
    std::optional<double> bitrate;
    // The file name's extension in upper case; empty without one.
    std::string container;
    // One entry per channel from a BWF iXML track list ("" where a track names no channel).
    std::optional<std::vector<std::string>> channelNames;

    // Throws the platform reader's FileError when it cannot open the file; any other missing
    // piece becomes an absent or zero field.
    static SourceAudioFormat read(const std::filesystem::path& file);

    // "24-bit PCM", "32-bit float", or "N/A (compressed)".
    std::string depth() const;
    // "44.1 kHz · 16-bit PCM · 1411.2 kb/s" (or "Bitrate unknown" at the end; "Sample rate
    // unknown" at the start for a rate that is not a positive number).
    std::string summary() const;

    // The channel names of a WAV file's iXML chunk body, as read() takes them; nothing for text
    // that is no XML document or has no track list.
    static std::optional<std::vector<std::string>> trackNames(const std::string& ixml, int64_t channels);

    // Keyed coding, keys in the order rate, channels, bits, floating, pcm, bitrate, container,
    // channelNames; the last two only when present. Decoding requires the other six with the
    // right kinds and throws PluginError otherwise; unknown keys are ignored. A rate or bit rate
    // that is not finite reads as unknown (a rate of 0, no bit rate).
    nlohmann::ordered_json toJson() const;
    static SourceAudioFormat fromJson(const nlohmann::ordered_json& object);

    bool operator==(const SourceAudioFormat&) const = default;
};

} // namespace tq
