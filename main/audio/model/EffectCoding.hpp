#pragma once
// The coded form of rack slots, plug-in descriptors, envelope points, fade shapes and rack presets,
// written once against KeyedContainer so that JSON files (racks, presets) and property-list files
// (projects) store exactly the same structure. Keys are those of the stored files:
//
//   RackEffect:           "vst3" (optional), "plugin" (optional), "id", "kind", "enabled", "values"
//   VST3Descriptor:       "path", "classID", "name", "state"
//   RackPluginDescriptor: "name", "type", "subtype", "manufacturer", "state" (optional), "parameters"
//   EnvelopePoint:        "id", "time", "gain", "curve" (optional)
//   RackPreset:           "version", "name", "effects"
//
// Optional values are left out when absent. Reading fails as a whole, with the container's error,
// on a missing required key, a value of the wrong kind, a "kind" that is no EffectKind raw value
// (exact spelling) or an identity that is no UUID (either case); unknown keys are ignored.
//
// Saving never loses a rack: a non-finite setting, which JSON cannot hold, is written as the
// value the slot reads for it (the parameter's default), and a non-finite envelope curve, which
// means "no curve", is left out.
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/model/KeyedContainer.hpp"
#include "main/audio/model/RackPreset.hpp"

#include <string_view>
#include <vector>

namespace tq {

void encode(const VST3Descriptor& descriptor, KeyedContainer& container);
void encode(const RackPluginDescriptor& descriptor, KeyedContainer& container);
void encode(const RackEffect& effect, KeyedContainer& container);
void encode(const EnvelopePoint& point, KeyedContainer& container);
void encode(const RackPreset& preset, KeyedContainer& container);

VST3Descriptor decodeVST3Descriptor(const KeyedContainer& container);
RackPluginDescriptor decodeRackPluginDescriptor(const KeyedContainer& container);
// A non-finite setting reads as the parameter's default, unless `keepNonFinite`: for lists whose
// own check refuses such a value (the direct modules).
RackEffect decodeRackEffect(const KeyedContainer& container, bool keepNonFinite = false);
EnvelopePoint decodeEnvelopePoint(const KeyedContainer& container);
RackPreset decodeRackPreset(const KeyedContainer& container);

// A fade shape is a single text, its raw value, stored under a key of its owner.
void encodeFadeShape(KeyedContainer& container, std::string_view key, FadeShape shape);
FadeShape decodeFadeShape(const KeyedContainer& container, std::string_view key);

// Lists under a key of their owner (a project's rack, its envelope), as arrays of objects.
void encodeRackEffects(KeyedContainer& container, std::string_view key,
                       const std::vector<RackEffect>& effects);
std::vector<RackEffect> decodeRackEffects(const KeyedContainer& container, std::string_view key,
                                          bool keepNonFinite = false);
void encodeEnvelopePoints(KeyedContainer& container, std::string_view key,
                          const std::vector<EnvelopePoint>& points);
std::vector<EnvelopePoint> decodeEnvelopePoints(const KeyedContainer& container, std::string_view key);

} // namespace tq
