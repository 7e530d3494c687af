#pragma once
// Puts the effect graphics where the program shows a selected rack slot: the dock's selected-effect
// controls show the compact dynamics panel for a gate, compressor or limiter and the compact
// character panel for the other built-in kinds without a panel of their own, each with its open
// button to the slot's editor window. Called once at start, before any window.
namespace tq {

void installEffectGraphicsViews();

} // namespace tq
