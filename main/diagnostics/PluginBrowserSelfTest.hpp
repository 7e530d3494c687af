#pragma once
// "--test-plugin-browser" (buffered output; a failed check throws PluginError with its message).
#include "main/audio/model/EffectKind.hpp"

#include <vector>

namespace tq {

void pluginBrowserSelfTest();
// Its sixth check alone: `listed` (the kinds of the built-in library's categories, in order) names
// every built-in kind, and none twice. Throws the check's message.
void checkBuiltInListing(const std::vector<EffectKind>& listed);

} // namespace tq
