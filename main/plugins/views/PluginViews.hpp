#pragma once
// The plug-in views' place in the program: the plug-in library beside the built-in effects in the
// dock's "Effects" tab, and the windows of the LV2 rack manager (the browser tool and the slot
// editors, hidden and restored around rack Apply). Called once at start, before the main window.
namespace tq {

void installPluginViews();

} // namespace tq
