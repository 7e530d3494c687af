#pragma once
// The restoration views' entries into the window: Studio's commands that show the restoration and
// mastering panel and the audio laboratory (defined with the views). Main thread only.
namespace tq {

class Studio;

// Shows the audio laboratory of `studio` through the tool-window registry (docked).
void showLaboratory(Studio& studio);

} // namespace tq
