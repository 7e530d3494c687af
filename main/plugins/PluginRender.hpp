#pragma once
// Offline rendering of a whole clip through one in-process effect unit (an LV2 plug-in, the
// time-pitch unit), faster than real time, with the unit's latency cut off so that the result is
// in time with the input.
//
// The unit is lent for the call: it is taken (EffectUnit::attach) for the render, set to the
// clip's format, reset, fed the clip and then silence, and released again on every way out, so
// the caller may render with it again. Synchronous and lock-free: call it from a background
// thread; nobody else may use the unit meanwhile.
#include "main/audio/clip/AudioClip.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <cstdint>
#include <optional>

namespace tq {

// Renders `clip` (1 or 2 channels of equal length, at least one frame) through `unit` and returns
// exactly `outputFrames` frames per channel (the clip's length when absent) at the clip's rate.
// Frames past the end of the clip are the unit's response to silence (a tail, a stretched end).
//
// Throws PluginError: "Unsupported source format." (channel count, empty or uneven channels, a
// rate that is not a positive finite number, more frames than 2^32 - 1); "Only single-input,
// single-output effects are supported; sidechains and instruments need separate routing.";
// "Effect is in use elsewhere." when the unit is already taken; "Could not allocate audio
// buffers."; "Effect latency exceeds 10 seconds."; "Effect repeatedly declined offline
// rendering."; "Effect produced no audio."; "Audio engine reported a rendering error.";
// "Unsupported rendering status."; "Effect returned invalid audio." (wrong length, a non-finite
// sample, or a negative outputFrames). The unit's own errors (format refused, a failing render
// call) pass on unchanged.
AudioClip renderAudioUnit(const AudioClip& clip, EffectUnit& unit,
                          std::optional<std::int64_t> outputFrames = std::nullopt);

} // namespace tq
