#include "main/export/AudioExportOptions.hpp"
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tq {

int AudioExportOptions::depth() const {
    return bits == 32 && !supportsFloat(format) ? 24 : bits;
}

bool AudioExportOptions::floatOutput() const {
    return bits == 32 && supportsFloat(format);
}

int AudioExportOptions::outputRate(double sourceRate) const {
    if (format == AudioExportFormat::opus) return 48000;
    if (sampleRate != 0) return sampleRate;
    return std::isfinite(sourceRate) && sourceRate > 0 && sourceRate < 2147483647.0 ? int(sourceRate) : 0;
}

double AudioExportOptions::effectiveVorbisQuality() const {
    double quality = vorbisQuality.value_or(6);
    if (std::isnan(quality)) quality = 6;
    quality = std::clamp(quality, 0.0, 10.0);
    return quality == 0 ? 0.0 : quality; // never "-0"
}

AudioExportOptions AudioExportOptions::forFormat(AudioExportFormat target, const AudioClip& input,
                                                 SpatialFormat spatial) const {
    return forFormat(target, input.rate, input.channelCount(), spatial);
}

AudioExportOptions AudioExportOptions::forFormat(AudioExportFormat target, double inputRate,
                                                 size_t inputChannels, SpatialFormat spatial) const {
    AudioExportOptions adapted = *this;
    adapted.format = target;
    const int effectiveRate = sampleRate != 0 ? sampleRate : AudioExportOptions{}.outputRate(inputRate);
    if (target == AudioExportFormat::opus) {
        adapted.sampleRate = 48000;
    } else if (!carriesRate(target, effectiveRate)) {
        adapted.sampleRate = 48000;
    }
    if (channels == kKeepChannels) {
        const bool tooManyForLossy = lossy(target) && inputChannels > 2;
        const bool ambisonicOutsideWav =
            spatial != SpatialFormat::discrete && target != AudioExportFormat::wav;
        if (tooManyForLossy || ambisonicOutsideWav) adapted.channels = kStereoMix;
    }
    if (target == AudioExportFormat::opus)
        adapted.bitrate = std::clamp(bitrate, 32, 320);
    else if (target == AudioExportFormat::aac || target == AudioExportFormat::mp3)
        adapted.bitrate = std::clamp(bitrate, 96, 320);
    return adapted;
}

AudioClip AudioExportOptions::prepare(const AudioClip& clip, SpatialFormat spatial) const {
    AudioClip prepared = clip;
    if (channels == kStereoMix || channels == kMonoMix) prepared = stereoMonitor(prepared, spatial);
    if (channels == kMonoMix && prepared.channelCount() > 1) {
        const Samples& left = prepared.channel(0);
        const Samples& right = prepared.channel(1);
        Samples mono(left.size());
        for (size_t i = 0; i < mono.size(); ++i)
            mono[i] = (left[i] + right[i]) * 0.5f;
        prepared = AudioClip::fromSamples({std::move(mono)}, prepared.rate);
    }
    if (normalize) prepared = prepared.processed(std::nullopt, "Normalise", 0);
    return prepared;
}

std::string AudioExportOptions::json() const {
    nlohmann::ordered_json value;
    value["format"] = std::string(rawValue(format));
    value["bits"] = bits;
    value["sampleRate"] = sampleRate;
    value["bitrate"] = bitrate;
    value["vbr"] = vbr;
    value["dither"] = dither;
    value["normalize"] = normalize;
    value["channels"] = channels;
    if (vorbisQuality) value["vorbisQuality"] = *vorbisQuality;
    return value.dump();
}

namespace {

// An integer field: a JSON integer, or a number with no fractional part, within int's range.
std::optional<int> integerField(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_integer()) {
        const auto value = found->get<int64_t>();
        if (found->is_number_unsigned() && found->get<uint64_t>() > uint64_t(INT32_MAX)) return std::nullopt;
        if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return int(value);
    }
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (value != std::floor(value) || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
        return int(value);
    }
    return std::nullopt;
}

std::optional<bool> booleanField(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<std::string> stringField(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

} // namespace

std::optional<AudioExportOptions> AudioExportOptions::fromJson(std::string_view json) {
    if (!jsonNestingWithin(json)) return std::nullopt;
    const auto object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    const auto formatName = stringField(object, "format");
    const auto bits = integerField(object, "bits");
    const auto sampleRate = integerField(object, "sampleRate");
    const auto bitrate = integerField(object, "bitrate");
    const auto vbr = booleanField(object, "vbr");
    const auto dither = booleanField(object, "dither");
    const auto normalize = booleanField(object, "normalize");
    const auto channels = stringField(object, "channels");
    if (!formatName || !bits || !sampleRate || !bitrate || !vbr || !dither || !normalize || !channels)
        return std::nullopt;
    const auto format = audioExportFormatFromRawValue(*formatName);
    if (!format) return std::nullopt;
    // Values that would only fail later, in the converter or an encoder, are refused here.
    if (*bits != 16 && *bits != 24 && *bits != 32) return std::nullopt;
    if (*sampleRate != 0 && (*sampleRate < 8000 || *sampleRate > 768000)) return std::nullopt;
    if (*bitrate < 8 || *bitrate > 512) return std::nullopt;
    AudioExportOptions options;
    options.format = *format;
    options.bits = *bits;
    options.sampleRate = *sampleRate;
    options.bitrate = *bitrate;
    options.vbr = *vbr;
    options.dither = *dither;
    options.normalize = *normalize;
    options.channels = *channels;
    if (auto quality = object.find("vorbisQuality"); quality != object.end() && !quality->is_null()) {
        if (!quality->is_number()) return std::nullopt;
        options.vorbisQuality = quality->get<double>();
    }
    return options;
}

} // namespace tq
