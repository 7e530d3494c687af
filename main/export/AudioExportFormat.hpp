#pragma once
// AudioExportFormat: the nine formats audio is exported to. The raw value is the display name
// and the stored form; the declaration order is the order all-formats export writes its files.
#include <array>
#include <optional>
#include <string_view>

namespace tq {

enum class AudioExportFormat { wav, aiff, caf, flac, alac, aac, mp3, opus, ogg };

inline constexpr std::array<AudioExportFormat, 9> allAudioExportFormats{
    AudioExportFormat::wav,  AudioExportFormat::aiff, AudioExportFormat::caf,
    AudioExportFormat::flac, AudioExportFormat::alac, AudioExportFormat::aac,
    AudioExportFormat::mp3,  AudioExportFormat::opus, AudioExportFormat::ogg};

// "WAV", "AIFF", "CAF", "FLAC", "Apple Lossless", "AAC / M4A", "MP3", "Opus", "Ogg Vorbis".
std::string_view rawValue(AudioExportFormat format);
// Exact, case-sensitive match of a raw value; anything else gives nothing.
std::optional<AudioExportFormat> audioExportFormatFromRawValue(std::string_view text);
// The file extension without the dot (Apple Lossless and AAC share "m4a").
std::string_view ext(AudioExportFormat format);
// The four compressed formats: mono or stereo only, quality given as a bit rate.
bool lossy(AudioExportFormat format);
// WAV and CAF, the two that hold 32-bit float samples.
bool supportsFloat(AudioExportFormat format);
// Whether the format can carry audio at `rate` Hz: AAC and MP3 only 32, 44.1 and 48 kHz.
bool carriesRate(AudioExportFormat format, int rate);

} // namespace tq
