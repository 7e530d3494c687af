#pragma once
// Offline render of the multiband mastering compressor through the live library's built-in effect
// type 17, so that what is heard live and what is applied are the same processing. Adjacent
// channels form linked pairs (a last odd channel runs alone); each pair gets a fresh engine
// instance fed the slot's 42 parameter words in table order, and is processed in place in blocks
// of 512 frames. Pure; runs on the caller's thread with an instance of its own.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"
#include "main/audio/model/RackEffect.hpp"

namespace tq {

// Same rate, channel count and length as the input. The input clip comes back unchanged when the
// cancel test answers true at any poll (before each pair, before each block, after each pair's
// blocks and at the end). Throws PluginError "This effect cannot run live." when the engine cannot
// create an instance (a rate it refuses), so no caller takes the input for a result.
AudioClip multibandProcessed(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

} // namespace tq
