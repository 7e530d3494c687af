#pragma once
// The offline effect renderer: the one door through which every offline use of a built-in rack
// slot passes (rack Apply and preview, the direct effects, the loudness limiter stage, the audits).
//
// effectProcessed renders one slot over a whole clip and returns a new clip of the same rate,
// channel count and length. rackRendered chains the enabled slots of a list over an optional
// selection, crossfading 128 frames at its edges, or over the whole clip with a decay tail for
// delay and reverb slots.
//
// Everything here is a pure function of its arguments: the input clip is never changed and no
// state outlives a call, so any thread may call it, several at once. Renders cost one pass per
// channel (one per section for filters) and allocate one working copy of each channel they change.
//
// Cancellation: the cancel test is asked before any work, at every frame index that is a multiple
// of 4096 within each pass (per channel where a kind works channel by channel), once every 32,768
// samples while it copies or fills its working buffers, and once after the work. When it answers
// true the input clip comes back unchanged, never a partly processed one; callers tell a cancelled
// render apart by their own flag. The test runs on the rendering thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <optional>
#include <vector>

namespace tq {

// Applies one slot to the whole clip. A disabled slot, an immediate cancellation, and the plug-in
// kinds (rendered by plug-in hosting, never here) give back the input clip with its own buffers.
AudioClip effectProcessed(const AudioClip& clip, const RackEffect& effect,
                          const CancelTest& cancelled = neverCancelled);

// Applies one slot in place to channels of one length that the caller owns, giving the samples
// effectProcessed gives, where the kind's kernel allows it (high-pass, compressor, limiter; a
// disabled slot changes nothing). False, the channels untouched, for any other kind or channels
// of different lengths. Never cancelled.
bool effectProcessedInPlace(std::vector<Samples>& channels, double rate, const RackEffect& effect);
bool rendersInPlace(EffectKind kind);

// The second-level dispatcher for the low-pass, notch, chorus, flanger, tremolo and de-esser
// kinds; any other kind gives back the input clip. effectProcessed is its only caller in the
// program.
AudioClip modulationEffect(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

// Applies the enabled slots in list order. With a selection (seconds) the result keeps the input's
// length and only the selected frames change, faded in and out over 128 frames at each edge.
// Without one the whole clip is rendered and, when a delay or reverb slot is enabled and tail > 0,
// min(tail, 5) seconds of silence are appended first for the effect to fill. Never cancelled.
AudioClip rackRendered(const AudioClip& clip, const std::vector<RackEffect>& effects,
                       const std::optional<TimeRange>& selection, double tail);

} // namespace tq
