#pragma once
// The workspace preview: the main window's content over a small demonstration document (one
// second of stereo silence at 48 kHz and a three-effect rack), drawn offscreen at
// 1440 × 960 and written as a PNG. The scene works on a private copy of the stored workspace and
// dock tab, so a run never changes what the user has stored. Main thread only.
#include <string>
#include <vector>

namespace tq {

struct WorkspacePreviewScene {
    bool spectrum = false; // the "Spectrum" dock tab, a 440-high dock and a meter history
    bool spatial = false;  // the "Spatial" dock tab (wins over spectrum)

    // The scene switches anywhere on the command line (a mode sees only its own values).
    static WorkspacePreviewScene fromArguments(const std::vector<std::string>& arguments);
    static WorkspacePreviewScene fromProcess();
};

// Renders and writes `path` (replacing a file there); prints the outcome line and returns the
// exit code: 0 written, 1 the file could not be written, 77 no picture could be made.
int renderWorkspacePreview(const std::string& path, const WorkspacePreviewScene& scene);
// The same, started from the event loop, which it ends with the exit code.
int runWorkspacePreview(const std::string& path, const WorkspacePreviewScene& scene);

} // namespace tq
