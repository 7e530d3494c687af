#pragma once
// LaunchTiming: with TQ_LAUNCH_TIMING set in the environment, the interactive start prints two
// lines on standard error, for the launch benchmark: "TQ_LAUNCH window-shown MS" when the main
// window is first exposed, and "TQ_LAUNCH waveform-drawn MS" when the editor's waveform canvas has
// first painted the audio of an open document (not its "Preparing waveform…" state). MS is
// wall-clock time in milliseconds since the Unix epoch, so a script can take the difference to
// its own start of the process. Nothing is installed without the variable. Main thread only.
namespace tq {

class AppDelegate;

// Installs the probe on the application when the environment asks for it.
void installLaunchTiming(AppDelegate& delegate);

} // namespace tq
