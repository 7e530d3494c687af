#pragma once
// The gain reduction of one band of a multiband slot while the live rack plays, as its engine
// instance last reported it. Main thread; the value is read without a lock while the render thread
// keeps storing it, so a reading can be one slice old.
#include "main/audio/clip/Uuid.hpp"

namespace tq {

class Studio;

// The reduction in dB (0 or more) of band `band` of the live step of slot `id`; 0 when nothing
// plays, the slot is not in the live chain, its step is switched off or holds no built-in effect,
// and for a band outside 0 … 3.
double multibandReduction(Studio& studio, const Uuid& id, int band);

} // namespace tq
