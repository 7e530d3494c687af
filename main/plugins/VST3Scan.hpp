#pragma once
// Scanning the installed VST3 bundles into the catalogue, one host helper run ("scan", 15 s) per
// bundle that changed since the catalogue file was written. Synchronous: call it from a
// background thread; progress is reported on that thread after each bundle.
#include "main/plugins/VST3Catalogue.hpp"
#include "main/plugins/VST3Folders.hpp"

#include <functional>
#include <string>
#include <vector>

namespace tq {

struct VST3ScanResult {
    std::vector<VSTCatalogEntry> catalogue;
    // One line per bundle that could not be scanned: its folder name, ": " and the error.
    std::vector<std::string> issues;
};

// The classes of one bundle, through the host helper. Throws the runner's or the reader's
// PluginError.
std::vector<VST3Class> scanVST3Bundle(const std::string& bundlePath);

// Scans every bundle of findVST3Bundles(folders) in order. A bundle keeps its entries from `old`
// without a helper run when the scan is not forced, `old` has entries for it and the bundle
// (bundleModificationTime) is older than the catalogue file; a forced scan runs the helper for
// every bundle. A bundle without effect classes gives no entry and no issue; a bundle whose rows
// would take the catalogue past kMaximumVST3CatalogueEntries gives an issue instead. At the end the
// catalogue file is written (failures ignored). `progress` gets the bundle number (from 1), the
// bundle count and the result so far.
VST3ScanResult scanVST3Bundles(const std::vector<VSTCatalogEntry>& old, bool force,
                               const std::function<void(int, int, const VST3ScanResult&)>& progress = {},
                               const std::vector<std::string>& folders = vst3Folders(),
                               const std::string& cataloguePath = vst3CataloguePath());

} // namespace tq
