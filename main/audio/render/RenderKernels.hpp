#pragma once
// Internal to the renderer: the kernels of the kinds rendered here, grouped by family
// (FilterEffects.cpp, DynamicsEffects.cpp, DelayEffects.cpp), and the helpers they share.
// Each kernel renders from zero state and polls the cancel test at every 4096th frame of each
// pass, and while it copies its input once every CancelPacer::stride samples copied; the
// dispatcher (EffectRenderer.cpp) owns the polls before and after the work.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/dsp/PacedBuffers.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace tq::render {

constexpr int64_t pollStride = 4096;

// What a kernel gives back: a rendered clip, the input returned at once because the settings
// leave nothing to do (no further poll), or a cancellation.
struct KernelResult {
    enum Kind { rendered, unchanged, cancelled };
    Kind kind;
    AudioClip clip;

    static KernelResult done(AudioClip clip) { return {rendered, std::move(clip)}; }
    static KernelResult untouched(const AudioClip& input) { return {unchanged, input}; }
    static KernelResult stopped() { return {cancelled, AudioClip()}; }
};

// A rate the kernels can size lines and coefficients from.
inline bool usableRate(double rate) {
    return std::isfinite(rate) && rate > 0;
}

// A frame count from a product of seconds and a rate: truncated toward zero, at least `lowest`,
// pinned far below the integer range (parameters are range-limited, so only absurd rates reach
// the pin; it keeps the conversion defined).
inline int64_t truncatedFrames(double value, int64_t lowest) {
    if (!(value >= double(lowest))) return lowest;
    if (value >= 4.0e15) return int64_t(4.0e15);
    return std::max(lowest, int64_t(value));
}

// Working copies of every channel at the first channel's length, for kinds that treat all
// channels of a frame together. Channels of another length (which AudioClip never holds) are
// zero-padded or cut here and restored by finishedClip, so no loop reads past a buffer. Made in
// paced stretches (PacedBuffers.hpp); nothing when the cancel test answers true meanwhile.
std::optional<std::vector<Samples>> frameAlignedCopies(const AudioClip& clip, const CancelTest& cancelled);
// The rendered channels as a clip at the input's rate, each channel restored to its input length
// (samples past the first channel's length are kept as they were).
AudioClip finishedClip(const AudioClip& input, std::vector<Samples> work);

// Filters (one pass per section, whole clip, channel by channel).
KernelResult highpassRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult lowpassRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult notchRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

// Dynamics (one gain shared by all channels of a frame).
KernelResult compressorRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult limiterRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult deesserRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

// The same renders over channels of one length that the caller owns, in place (the samples the
// kernels above give); false when cancelled, the channels then part processed. A clip the kernels
// above would give back unchanged (no channels, no frames, an unusable rate) never reaches these.
bool highpassApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                     const CancelTest& cancelled);
bool compressorApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                       const CancelTest& cancelled);
bool limiterApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                    const CancelTest& cancelled);

// Delay lines and oscillators.
KernelResult delayRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult reverbRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);
KernelResult modulatedDelayRendered(const AudioClip& clip, const RackEffect& effect,
                                    const CancelTest& cancelled);
KernelResult tremoloRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

// The full high-pass slot render as effectProcessed does it (poll, sections, poll), giving
// nothing when cancelled; the de-esser builds its side chain with it.
std::optional<AudioClip> highpassSlotRendered(const AudioClip& clip, const RackEffect& effect,
                                              const CancelTest& cancelled);

} // namespace tq::render
