#pragma once
// Where the analysis views join the window: the dock's "Spatial" tab gets the spatial panel as
// its own view. Called once before the main window's dock is made. Main thread only.
namespace tq {

void registerAnalysisTabs();

} // namespace tq
