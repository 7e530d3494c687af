#pragma once
// SpatialFormat: how a document's channels are to be read. The raw value is both the label in
// pickers and the stored form (project key and the WAV chunk "tqaf").
#include <array>
#include <optional>
#include <string_view>

namespace tq {

enum class SpatialFormat { discrete, sn3d, n3d, fuma };

// Every format, in picker order.
inline constexpr std::array<SpatialFormat, 4> allSpatialFormats{SpatialFormat::discrete, SpatialFormat::sn3d,
                                                                SpatialFormat::n3d, SpatialFormat::fuma};

constexpr std::string_view rawValue(SpatialFormat format) {
    switch (format) {
    case SpatialFormat::discrete:
        return "Discrete channels";
    case SpatialFormat::sn3d:
        return "ACN / SN3D";
    case SpatialFormat::n3d:
        return "ACN / N3D";
    case SpatialFormat::fuma:
        return "FuMa / WXYZ (first order)";
    }
    return {};
}

// Exact comparison; any other text gives no declaration.
constexpr std::optional<SpatialFormat> spatialFormatFromRawValue(std::string_view text) {
    for (SpatialFormat format : allSpatialFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

} // namespace tq
