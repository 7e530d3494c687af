#pragma once
// The loudness views' entries into the window: the dock's "Loudness" tab and Studio's command
// that shows the normalisation tool. Main thread only.
namespace tq {

// Makes the dock's "Loudness" tab show a loudness console with a fresh preset choice.
void registerLoudnessTabs();

} // namespace tq
