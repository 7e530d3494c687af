#pragma once
// Puts the multiband views where the rest of the program shows a multiband slot: the dock's
// selected-effect controls show the compact MultibandControls for a selected multiband slot, with
// its expander to the "Multiband mastering" window. Called once at start, before any window.
namespace tq {

void installMultibandViews();

} // namespace tq
