#include "main/export/AudioExportFormat.hpp"

namespace tq {

std::string_view rawValue(AudioExportFormat format) {
    switch (format) {
    case AudioExportFormat::wav:
        return "WAV";
    case AudioExportFormat::aiff:
        return "AIFF";
    case AudioExportFormat::caf:
        return "CAF";
    case AudioExportFormat::flac:
        return "FLAC";
    case AudioExportFormat::alac:
        return "Apple Lossless";
    case AudioExportFormat::aac:
        return "AAC / M4A";
    case AudioExportFormat::mp3:
        return "MP3";
    case AudioExportFormat::opus:
        return "Opus";
    case AudioExportFormat::ogg:
        return "Ogg Vorbis";
    }
    return {};
}

std::optional<AudioExportFormat> audioExportFormatFromRawValue(std::string_view text) {
    for (AudioExportFormat format : allAudioExportFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

std::string_view ext(AudioExportFormat format) {
    switch (format) {
    case AudioExportFormat::wav:
        return "wav";
    case AudioExportFormat::aiff:
        return "aiff";
    case AudioExportFormat::caf:
        return "caf";
    case AudioExportFormat::flac:
        return "flac";
    case AudioExportFormat::alac:
    case AudioExportFormat::aac:
        return "m4a";
    case AudioExportFormat::mp3:
        return "mp3";
    case AudioExportFormat::opus:
        return "opus";
    case AudioExportFormat::ogg:
        return "ogg";
    }
    return {};
}

bool lossy(AudioExportFormat format) {
    return format == AudioExportFormat::aac || format == AudioExportFormat::mp3 ||
           format == AudioExportFormat::opus || format == AudioExportFormat::ogg;
}

bool supportsFloat(AudioExportFormat format) {
    return format == AudioExportFormat::wav || format == AudioExportFormat::caf;
}

bool carriesRate(AudioExportFormat format, int rate) {
    if (format != AudioExportFormat::aac && format != AudioExportFormat::mp3) return true;
    return rate == 32000 || rate == 44100 || rate == 48000;
}

} // namespace tq
