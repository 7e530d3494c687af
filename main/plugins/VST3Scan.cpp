#include "main/plugins/VST3Scan.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace tq {

namespace fs = std::filesystem;

std::vector<VST3Class> scanVST3Bundle(const std::string& bundlePath) {
    const std::string tool = bundledTool("TonquillVSTHost");
    ScratchFolder scratch;
    const std::string output = scratch.file("scan.json");
    runAudioTool(tool, {"scan", bundlePath, output}, 15);
    std::ifstream file(output, std::ios::binary);
    if (!file) {
        throw pluginError("The VST3 scan result could not be read.");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return decodeVST3Classes(text.str());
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
            result.catalogue.insert(result.catalogue.end(), existing.begin(), existing.end());
        } else {
            try {
                if (missing) {
                    throw pluginError(*missing);
                }
                for (VST3Class& effect : scanVST3Bundle(path)) {
                    result.catalogue.push_back({path, std::move(effect)});
                }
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
