#include "main/plugins/VST3Folders.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tq {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An absolute path in lexical normal form without a trailing separator, or empty when the path
// is relative or still climbs with "..".
std::string normalPath(const std::string& path) {
    fs::path normal = fs::path(path).lexically_normal();
    if (!normal.is_absolute()) {
        return {};
    }
    for (const fs::path& part : normal) {
        if (part == "..") {
            return {};
        }
    }
    std::string text = normal.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::vector<std::string> vst3Folders() {
    std::vector<std::string> folders;
    if (const char* list = std::getenv("TQ_VST3_PATH"); list != nullptr) {
        std::string text = list;
        size_t start = 0;
        while (start <= text.size()) {
            size_t colon = text.find(':', start);
            if (colon == std::string::npos) {
                colon = text.size();
            }
            if (colon > start) {
                folders.push_back(text.substr(start, colon - start));
            }
            start = colon + 1;
        }
        return folders;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.push_back(std::string(home) + "/.vst3");
    }
    folders.push_back("/usr/lib/vst3");
    folders.push_back("/usr/local/lib/vst3");
    return folders;
}

std::vector<std::string> findVST3Bundles(const std::vector<std::string>& folders) {
    std::vector<std::string> bundles;
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        if (error) {
            continue;
        }
        for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
            if (error) {
                break;
            }
            const fs::path& item = it->path();
            const std::string name = item.filename().string();
            if (!name.empty() && name.front() == '.') {
                it.disable_recursion_pending();
                continue;
            }
            if (lowered(item.extension().string()) == ".vst3") {
                bundles.push_back(item.string());
                it.disable_recursion_pending();
            }
        }
    }
    std::sort(bundles.begin(), bundles.end());
    bundles.erase(std::unique(bundles.begin(), bundles.end()), bundles.end());
    return bundles;
}

std::optional<fs::file_time_type> bundleModificationTime(const std::string& bundlePath) {
    std::error_code error;
    fs::file_time_type newest = fs::last_write_time(bundlePath, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path contents = fs::path(bundlePath) / "Contents";
    if (!fs::exists(contents, error)) {
        return newest;
    }
    newest = std::max(newest, fs::last_write_time(contents, error));
    fs::recursive_directory_iterator it(contents, error);
    if (error) {
        return std::nullopt;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        // The time of a link's target: a linked binary that was replaced counts as a change.
        const fs::file_time_type time = fs::last_write_time(it->path(), error);
        if (error) {
            return std::nullopt;
        }
        newest = std::max(newest, time);
    }
    if (error) {
        return std::nullopt;
    }
    return newest;
}

std::string checkInstalledVST3(const VST3Descriptor& descriptor,
                               const std::vector<VSTCatalogEntry>& catalogue,
                               const std::vector<std::string>& folders) {
    const auto unavailable = [&] {
        return pluginError(descriptor.name +
                           " is unavailable: it is not a scanned effect of the VST3 folders.");
    };
    // Lexical form: the VST3 folders are the user's own, so links the user placed there are
    // trusted, while a document cannot climb out of them with "..".
    const std::string bundle = normalPath(descriptor.path);
    if (bundle.empty()) {
        throw unavailable();
    }
    const bool underFolder = std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        const std::string root = normalPath(folder);
        return !root.empty() && bundle.size() > root.size() + 1 &&
               bundle.compare(0, root.size(), root) == 0 && (root == "/" || bundle[root.size()] == '/');
    });
    const bool scanned = std::any_of(catalogue.begin(), catalogue.end(), [&](const VSTCatalogEntry& entry) {
        return normalPath(entry.path) == bundle &&
               lowered(entry.effect.classID) == lowered(descriptor.classID);
    });
    std::error_code error;
    if (!underFolder || !scanned || !fs::is_directory(bundle, error)) {
        throw unavailable();
    }
    return bundle;
}

} // namespace tq
