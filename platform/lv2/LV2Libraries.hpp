#pragma once
// Plug-in code stays loaded for the life of the process once loaded: the DSP library of an LV2
// plug-in, the library of its UI, and the wrapper module suil loads to host a UI of another
// toolkit. Unloading them is not safe: a UI library pulls in toolkit libraries (GLib, Pango, GL
// drivers) whose registrations outlive the code, so loading them again hangs or crashes, and a UI
// or a late instance may still call into a DSP library whose last instance went. Each library is
// opened once with RTLD_NODELETE: the LV2 units take a plug-in's entry points from it themselves,
// and suil's own dlclose of a UI library then leaves it in place. Safe from any thread.
#include <lilv/lilv.h>

#include <string>

namespace tq {

// Loads the shared library at `path` (once) so that no dlclose unloads it. False when it cannot be
// loaded; the caller's own loader then fails and reports as it would have.
bool keepLoaded(const std::string& path);
// The module suil loads to put a UI of `uiType` into a parent of `containerType` (two LV2 UI type
// URIs); nothing when the two are the same type, which suil hosts without a module.
void keepSuilWrapper(const std::string& containerType, const std::string& uiType);
// Where suil looks for that module: SUIL_MODULE_DIR when set, else its installed folder. Empty
// when suil has no module for the pair.
std::string suilWrapperPath(const std::string& containerType, const std::string& uiType);

} // namespace tq
