#pragma once
// The loop builder's audio work: the seam search, the boundary step and the loop build. Pure
// functions of a clip and their arguments; any thread, the clip is never changed.
//
// Cost: the seam search compares at most about 6000 candidates per second of search range (one
// second at most) plus a fine pass, each over channels × W samples (W at most 256); the build is
// linear in the region (one copy of it, then passes in place), except beat fitting, which costs a
// time-pitch render of the region.
#include "main/audio/clip/AudioClip.hpp"
#include "main/loops/LoopRecipe.hpp"

#include <cstdint>

namespace tq {

// The exclusive end of a loop near `end` (sample indices, `end` exclusive) at which the audio that
// follows it resembles the audio at `start` on every channel, searched at most `searchSeconds`
// (and at most one second) before `end` and never in the region's first half. Always below `end`.
// Throws PluginError: "Select a longer region to match its loop seam." (a negative start, an end
// beyond the clip, a region under 64 samples, a search span that is not a positive finite number)
// and "Increase the search range or use a longer selection." (no candidate).
std::int64_t matchedLoopEnd(const AudioClip& clip, std::int64_t start, std::int64_t end,
                            double searchSeconds);

// The comparison window W, the coarse step S and the candidate range [lo, hi] of a seam search
// that passed its preconditions (shared with the benchmark's plain search).
struct SeamSearchPlan {
    std::int64_t window = 0;
    std::int64_t step = 0;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
};
SeamSearchPlan seamSearchPlan(const AudioClip& clip, std::int64_t start, std::int64_t end,
                              double searchSeconds);
// The cost of one candidate end, in the one summation order every search keeps.
double seamCost(const AudioClip& clip, std::int64_t start, std::int64_t end, std::int64_t window,
                std::int64_t candidate);

// The size of the jump from the last to the first sample when the clip plays as a loop: the
// largest over its channels (0 for an empty channel or none).
double loopBoundaryStep(const AudioClip& clip);

// The loop of `recipe` cut from `clip`: region, DC removal, beat fitting (musicalTransform, whose
// errors pass unchanged), the crossfade of the audio after the end into the beginning, and clip
// prevention. Same channel count and rate as the clip. Throws PluginError: "Enter valid loop
// boundaries, crossfade, tempo and beat count.", "A loop needs at least 32 samples." and
// "Requested beat length is outside the supported duration."
AudioClip builtLoop(const AudioClip& clip, const LoopRecipe& recipe);

} // namespace tq
