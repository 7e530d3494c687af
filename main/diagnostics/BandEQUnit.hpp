#pragma once
// The band EQ that the live self-tests load as an in-process plug-in: the program's own LV2 band
// EQ, installed beside it and found by its URI. Port addresses: the global gain, then five per
// band (type, frequency, bandwidth in octaves, gain, bypass). Main thread.
#include "main/audio/model/RackEffect.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <cstdint>
#include <memory>

namespace tq {

inline constexpr std::uint64_t kBandEQGain = 4;
enum class BandEQField { type = 0, frequency = 1, bandwidth = 2, gain = 3, bypass = 4 };
inline constexpr std::uint64_t bandEQAddress(int band, BandEQField field) {
    return 5 + 5 * std::uint64_t(band) + std::uint64_t(field);
}
inline constexpr float kBandEQParametric = 0;

// A running band EQ at 48000 Hz, two channels, every band bypassed and the global gain at `gainDB`.
// Throws PluginError ("Could not load …") when the plug-in is not installed.
std::shared_ptr<EffectUnit> makeBandEQUnit(float gainDB = 0);
// An enabled plug-in slot holding the unit's description.
RackEffect bandEQEffect(EffectUnit& unit);

} // namespace tq
