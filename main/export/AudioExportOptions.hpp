#pragma once
// AudioExportOptions: the one set of export settings the export tool edits and saves, the
// per-format adjustment that all-formats and batch export apply, and the preparation of the audio
// (channel mix, then peak normalisation) that precedes every encode. A plain value; any thread.
//
// Stored as JSON under the settings key "audio-export-options" (kAudioExportOptionsKey).
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/export/AudioExportFormat.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tq {

inline constexpr const char* kAudioExportOptionsKey = "audio-export-options";
inline constexpr const char* kKeepChannels = "Keep channels";
inline constexpr const char* kStereoMix = "Stereo mix";
inline constexpr const char* kMonoMix = "Mono mix";

struct AudioExportOptions {
    AudioExportFormat format = AudioExportFormat::wav;
    // 16, 24, or 32: float for WAV and CAF, written as 24-bit integer by the other formats.
    int bits = 24;
    // Hz; 0 keeps the source's rate.
    int sampleRate = 0;
    // kbit/s, for AAC, MP3, Opus and Vorbis.
    int bitrate = 256;
    bool vbr = false;
    bool dither = true;
    bool normalize = false;
    // "Keep channels", "Stereo mix" or "Mono mix"; any other text keeps the channels.
    std::string channels = kKeepChannels;
    // Vorbis quality 0...10; absent means 6.
    std::optional<double> vorbisQuality;

    // Every field compared; a NaN quality is never equal.
    bool operator==(const AudioExportOptions&) const = default;

    // The effective bit depth: bits, with 32 kept only by the float formats (WAV, CAF).
    int depth() const;
    // WAV and CAF with bits 32.
    bool floatOutput() const;
    // The rate written: 48000 for Opus, else sampleRate, else the source rate truncated.
    int outputRate(double sourceRate) const;
    // The Vorbis quality actually used: absent (or not a number) is 6, limited to 0...10.
    double effectiveVorbisQuality() const;

    // A copy adapted to `format` for a file written from `input` (all-formats and batch export).
    AudioExportOptions forFormat(AudioExportFormat format, const AudioClip& input,
                                 SpatialFormat spatial) const;
    // The same for input of `inputRate` Hz and `inputChannels` channels, before it exists.
    AudioExportOptions forFormat(AudioExportFormat format, double inputRate, size_t inputChannels,
                                 SpatialFormat spatial) const;
    // The clip after the channel mix and normalisation these options ask for.
    AudioClip prepare(const AudioClip& clip, SpatialFormat spatial) const;

    // The stored form: compact JSON, keys in declaration order, "vorbisQuality" left out when absent.
    std::string json() const;
    // Reads the stored form. Every key but "vorbisQuality" is required with its type; unknown keys
    // are ignored. Values no export could use (a bit depth other than 16, 24 or 32, a rate other
    // than 0 outside 8000...768000 Hz, a bit rate outside 8...512 kbit/s) refuse the whole value,
    // so that the caller keeps the options it had.
    static std::optional<AudioExportOptions> fromJson(std::string_view json);
};

} // namespace tq
