#pragma once
// What the effect audit and the live self-tests share: the audit test signal, the live render of
// one effect through a live rack step in blocks, and the largest sample difference of two clips.
// Synchronous on the calling thread; the live steps are driven directly, without a device.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <string_view>

namespace tq {

// A seeded mixture of 50 and 1000 Hz tones, 60 Hz hum and noise that steps every 90 ms through
// loud, almost silent, quiet and loud again, with a 1.4 spike on the first channel every 170 ms.
AudioClip auditSignal(double rate, double seconds, int channels);

// `clip` as a live rack step renders `effect` in blocks of `block` (1 … 1024) frames, the
// limiter's lookahead taken out. Throws PluginError: the step's, or "Non-finite live output: <kind>".
AudioClip auditLive(const AudioClip& clip, const RackEffect& effect, int block);

// The largest |a − b| over every channel and frame. Clips of different channel counts or lengths
// differ without limit (+∞), so an empty or truncated render never passes a parity check.
double auditDifference(const AudioClip& a, const AudioClip& b);

// The kind's name in code ("parametric", "deesser"), as audit and self-test messages write it.
std::string_view effectCaseName(EffectKind kind);

} // namespace tq
