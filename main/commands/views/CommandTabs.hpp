#pragma once
// The dock tabs of the command layer: "Commands" (the command workspace), "Spectrum" (the spectrum
// workspace on the after-rack spectrum; the dock shows it on "Stereo" too) and the workflow
// consoles of "Edit", "Repair", "Timing" and "Files". Registering twice is harmless.
namespace tq {

void registerCommandTabs();

} // namespace tq
