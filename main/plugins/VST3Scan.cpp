#include "main/plugins/VST3Scan.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"

#include <filesystem>
#include <iterator>
#include <optional>

namespace tq {

namespace fs = std::filesystem;

std::vector<VST3Class> scanVST3Bundle(const std::string& bundlePath) {
    const std::string tool = bundledTool("TonquillVSTHost");
    ScratchFolder scratch;
    const std::string output = scratch.file("scan.json");
    runAudioTool(tool, {"scan", bundlePath, output}, 15);
    std::string text;
    try {
        text = readVST3File(output, kMaximumVST3ScanBytes);
    } catch (const std::exception&) {
        throw pluginError("The VST3 scan result could not be read.");
    }
    return decodeVST3Classes(text);
}

VST3ScanResult scanVST3Bundles(const std::vector<VSTCatalogEntry>& old, bool force,
                               const std::function<void(int, int, const VST3ScanResult&)>& progress,
                               const std::vector<std::string>& folders, const std::string& cataloguePath) {
    const std::vector<std::string> bundles = findVST3Bundles(folders);
    std::optional<std::string> missing;
    try {
        bundledTool("TonquillVSTHost");
    } catch (const std::exception&) {
        missing = "VST3 scanner is missing.";
    }
    std::error_code error;
    const fs::file_time_type catalogueTime = fs::last_write_time(cataloguePath, error);
    const bool haveCatalogueTime = !error;

    VST3ScanResult result;
    // Adds a bundle's rows while the catalogue has room for all of them.
    const auto list = [&](const std::string& path, std::vector<VSTCatalogEntry> entries) {
        if (entries.size() > kMaximumVST3CatalogueEntries - result.catalogue.size()) {
            result.issues.push_back(fs::path(path).filename().string() + ": The VST3 catalogue is full (" +
                                    std::to_string(kMaximumVST3CatalogueEntries) + " effects).");
            return;
        }
        std::move(entries.begin(), entries.end(), std::back_inserter(result.catalogue));
    };
    const int count = static_cast<int>(bundles.size());
    for (int k = 0; k < count; ++k) {
        const std::string& path = bundles[size_t(k)];
        std::vector<VSTCatalogEntry> existing;
        for (const VSTCatalogEntry& entry : old) {
            if (entry.path == path) {
                existing.push_back(entry);
            }
        }
        const std::optional<fs::file_time_type> bundleTime = bundleModificationTime(path);
        if (!force && !existing.empty() && haveCatalogueTime && bundleTime && *bundleTime < catalogueTime) {
            list(path, std::move(existing));
        } else {
            try {
                if (missing) {
                    throw pluginError(*missing);
                }
                std::vector<VSTCatalogEntry> entries;
                for (VST3Class& effect : scanVST3Bundle(path)) {
                    entries.push_back({path, std::move(effect)});
                }
                list(path, std::move(entries));
            } catch (const std::exception& failure) {
                result.issues.push_back(fs::path(path).filename().string() + ": " + failure.what());
            }
        }
        if (progress) {
            progress(k + 1, count, result);
        }
    }
    saveVST3Catalogue(result.catalogue, cataloguePath);
    return result;
}

} // namespace tq
