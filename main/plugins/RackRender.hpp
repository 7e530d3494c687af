#pragma once
// Offline rendering of a whole effects rack: the enabled slots one after another in rack order,
// over the whole clip (with a decay tail where a slot earns one) or over a selected time range.
// Built-in slots render through effectProcessed, Audio Unit (LV2) slots through renderAudioUnit
// with units the caller lends by slot identity, VST3 slots through renderVST3 (the host helper).
//
// Synchronous and uncancellable; call it from a background thread. It takes no locks; the units
// must not be used elsewhere during the call. The input clip is never changed, and nothing partial
// comes back: the first failing slot ends the render.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "platform/lv2/EffectUnit.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tq {

// Running units of Audio Unit slots, by slot identity. Owned by the caller.
using RackUnits = std::map<Uuid, std::shared_ptr<EffectUnit>>;

// The plug-in of one slot failed in its helper (see PluginFault): the slot is named so that the
// rack can mark it.
class RackSlotFault : public PluginError {
  public:
    RackSlotFault(const Uuid& slot, const std::string& message) : PluginError(message), slot(slot) {}
    Uuid slot;
};

inline constexpr double kRackTailLimit = 3.0;
inline constexpr double kRackSecondsLimit = 600.0;
inline constexpr std::int64_t kRackSampleLimit = 67108864;

// Without a selection: the rendered clip, with min(tail, 3 s) of silence appended first when a
// VST3, Audio Unit, delay or reverb slot is enabled. With one: the input with the selected frames
// of every channel replaced by their render (no tail). No enabled slot: the input, unchecked.
//
// Throws PluginError: "Rack output exceeds the 10-minute / 256 MB limit." (render input above
// 600 s or 67,108,864 samples, checked before anything is copied or rendered); "Missing VST3
// state."; "<slot name> is unavailable. Install it or bypass its rack slot." for an Audio Unit slot
// without a unit; the errors of renderVST3 and renderAudioUnit unchanged.
AudioClip renderRackAudio(const AudioClip& clip, const std::vector<RackEffect>& effects,
                          const std::optional<TimeRange>& selection, double tail, const RackUnits& units);

} // namespace tq
