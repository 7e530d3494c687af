#pragma once
// The two-way link between the stored workspace layout and the live view state: a change of the
// layout is applied to Studio and WorkspaceTools (only differing values are written, so one pass
// settles), and a change of the sidebar, editor focus, wave mode, dock tab, theme or keys is written
// into the layout. The connections live with the models, not with a view, so a tab chosen while no
// main window exists is in the layout when one appears. Main thread only.
namespace tq {

class Studio;
class WorkspacePreferences;
class WorkspaceTools;

// Connects the models once (later calls for the same studio do nothing) and applies the layout.
void mirrorWorkspace(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools);

} // namespace tq
