#pragma once
// The module lists of the direct effects: one built-in effect per kind, switched off, that a file
// treats outside its rack. The shared default list, the check of a list read from a project file.
// Plain values; any thread.
#include "main/audio/model/RackEffect.hpp"

#include <vector>

namespace tq {

// The 18 built-in kinds in category order, each off with no values. Built once per process, so
// every file without a draft shows the same identities and a first draft copies them.
const std::vector<RackEffect>& directDefaultModules();

// Throws pluginError("Invalid direct module settings") unless the list holds at most 18 modules of
// distinct built-in kinds, none with a plug-in descriptor, each with at most 101 values, all of
// them finite. An empty list passes; missing kinds and any order are allowed.
void validateDirectEffects(const std::vector<RackEffect>& modules);

} // namespace tq
