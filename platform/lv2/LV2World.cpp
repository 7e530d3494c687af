#include "platform/lv2/LV2World.hpp"

#include "platform/lv2/LV2BundleCache.hpp"
#include "platform/lv2/LV2Trial.hpp"
#include "platform/lv2/trial/LV2TrialRecords.hpp"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

namespace tq {

namespace {

std::uint32_t fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

std::uint32_t lv2Subtype(const std::string& uri) {
    return fnv1a(uri);
}

std::uint32_t lv2Manufacturer(const std::string& uri) {
    std::string authority = uri;
    if (auto scheme = uri.find("://"); scheme != std::string::npos) {
        auto slash = uri.find('/', scheme + 3);
        authority = uri.substr(0, slash);
    } else if (auto colon = uri.rfind(':'); colon != std::string::npos) {
        authority = uri.substr(0, colon);
    }
    return fnv1a(authority);
}

UnitComponent lv2Component(const std::string& uri) {
    return {kEffectUnitType, lv2Subtype(uri), lv2Manufacturer(uri)};
}

std::string lv2EffectType(const std::string& classURI) {
    // The family names are those VST3 effects use for their categories, so that the two formats
    // share groups in the plug-in library.
    static const std::map<std::string, std::string, std::less<>> families = {
        {"EQPlugin", "EQ"},
        {"ParaEQPlugin", "EQ"},
        {"MultiEQPlugin", "EQ"},
        {"FilterPlugin", "Filter"},
        {"AllpassPlugin", "Filter"},
        {"BandpassPlugin", "Filter"},
        {"CombPlugin", "Filter"},
        {"HighpassPlugin", "Filter"},
        {"LowpassPlugin", "Filter"},
        {"ReverbPlugin", "Reverb"},
        {"DelayPlugin", "Delay"},
        {"DynamicsPlugin", "Dynamics"},
        {"CompressorPlugin", "Dynamics"},
        {"EnvelopePlugin", "Dynamics"},
        {"ExpanderPlugin", "Dynamics"},
        {"GatePlugin", "Dynamics"},
        {"LimiterPlugin", "Dynamics"},
        {"DistortionPlugin", "Distortion"},
        {"WaveshaperPlugin", "Distortion"},
        {"ModulatorPlugin", "Modulation"},
        {"ChorusPlugin", "Modulation"},
        {"FlangerPlugin", "Modulation"},
        {"PhaserPlugin", "Modulation"},
        {"SpatialPlugin", "Spatial"},
        {"SpectralPlugin", "Spectral"},
        {"PitchPlugin", "Pitch Shift"},
        {"AmplifierPlugin", "Amplifier"},
        {"SimulatorPlugin", "Simulator"},
        {"AnalyserPlugin", "Analyzer"},
        {"GeneratorPlugin", "Generator"},
        {"InstrumentPlugin", "Generator"},
        {"OscillatorPlugin", "Generator"},
        {"UtilityPlugin", "Tools"},
        {"ConverterPlugin", "Tools"},
        {"FunctionPlugin", "Tools"},
        {"ConstantPlugin", "Tools"},
        {"MixerPlugin", "Tools"},
        {"MIDIPlugin", "MIDI"},
    };
    const std::string_view core = LV2_CORE_PREFIX;
    if (!classURI.starts_with(core)) return {};
    const auto found = families.find(std::string_view(classURI).substr(core.size()));
    return found == families.end() ? std::string() : found->second;
}

LV2World& LV2World::shared() {
    static LV2World world;
    return world;
}

LV2World::LV2World() {
    world_ = lilv_world_new();
    // Bundles are read one by one as their plug-ins are used, never from the folders unchecked.
    LilvNode* none = lilv_new_string(world_, "");
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, none);
    lilv_node_free(none);
    map_.handle = this;
    map_.map = &LV2World::mapURI;
    unmap_.handle = this;
    unmap_.unmap = &LV2World::unmapURI;
}

std::vector<std::string> LV2World::searchFolders() {
    // lilv's default on Debian, used by lilv when LV2_PATH is unset.
    const char* set = std::getenv("LV2_PATH");
    const std::string path =
        set ? set : "~/.lv2:/usr/lib/x86_64-linux-gnu/lv2:/usr/lib/lv2:/usr/local/lib/lv2";
    const char* home = std::getenv("HOME");
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find(':', start), path.size());
        std::string folder = path.substr(start, end - start);
        if (folder == "~" || folder.starts_with("~/"))
            folder = std::string(home ? home : "") + folder.substr(1);
        if (!folder.empty()) folders.push_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

const std::vector<std::string>& LV2World::hostFeatures() {
    // Shared with the trial helper, which starts plug-ins as the program does.
    return lv2trial::hostFeatureURIs();
}

std::string LV2World::missingFeatureText(const std::string& name, const std::string& feature) {
    return name + " needs the LV2 feature " + feature + ", which this program does not offer.";
}

std::string LV2World::missingFeature(const std::vector<std::string>& required) {
    const auto& offered = hostFeatures();
    for (const std::string& uri : required)
        if (std::find(offered.begin(), offered.end(), uri) == offered.end()) return uri;
    return {};
}

std::string LV2World::missingFeatureLocked(const LilvPlugin* plugin) {
    std::vector<std::string> uris;
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, required) {
        const LilvNode* feature = lilv_nodes_get(required, i);
        if (lilv_node_is_uri(feature)) uris.emplace_back(lilv_node_as_uri(feature));
    }
    lilv_nodes_free(required);
    return missingFeature(uris);
}

LV2World::~LV2World() {
    lilv_world_free(world_);
}

LV2_URID LV2World::mapURI(LV2_URID_Map_Handle handle, const char* uri) {
    if (!uri) return 0;
    return static_cast<LV2World*>(handle)->urid(uri);
}

LV2_URID LV2World::urid(const char* uri) {
    std::lock_guard lock(uridMutex_);
    auto [it, added] = urids_.try_emplace(uri, LV2_URID(uris_.size() + 1));
    if (added) uris_.emplace_back(uri);
    return it->second;
}

const char* LV2World::unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    auto* self = static_cast<LV2World*>(handle);
    std::lock_guard lock(self->uridMutex_);
    if (urid == 0 || urid > self->uris_.size()) return nullptr;
    return self->uris_[urid - 1].c_str();
}

struct LV2World::Catalogue {
    std::vector<LV2PluginInfo> effects;
    std::vector<std::string> unavailable;
    std::vector<LV2Refusal> refusals;
    // Every plug-in of a bundle that loaded, by URI: its bundle's folder (the first bundle to
    // declare it).
    std::map<std::string, std::string> bundleOf;
    // The look's account of each such bundle's files, so a bundle changed since is not read.
    std::map<std::string, std::uint64_t> treeOf;
};

namespace {

namespace fs = std::filesystem;

std::vector<std::string> subfolders(const fs::path& folder, bool bundlesOnly) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code kind;
        if (bundlesOnly && entry->path().extension() != ".lv2") continue;
        if (entry->is_directory(kind)) found.push_back(entry->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The bundle folders (those holding a manifest of any kind) in the order of the path, as lilv
// would load them, then the program's own (its lib/lv2 folder beside bin/) that the path does not
// hold by name already (the folder itself on the path, or a test tree's copy).
std::vector<std::string> installedBundles() {
    std::vector<std::string> bundles;
    std::set<std::string> names;
    const auto add = [&](const std::string& folder) {
        struct stat info {};
        if (::lstat((folder + "/manifest.ttl").c_str(), &info) != 0) return;
        bundles.push_back(folder);
        names.insert(fs::path(folder).filename().string());
    };
    for (const std::string& folder : LV2World::searchFolders())
        for (const std::string& bundle : subfolders(folder, false))
            add(bundle);
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return bundles;
    const fs::path own = fs::weakly_canonical(self.parent_path() / ".." / "lib" / "lv2", error);
    if (error) return bundles;
    for (const std::string& bundle : subfolders(own, true))
        if (!names.count(fs::path(bundle).filename().string())) add(bundle);
    return bundles;
}

} // namespace

std::string LV2World::cachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = cache && *cache == '/' ? std::string(cache) : std::string(home ? home : "") + "/.cache";
    return base + "/Tonquill/LV2 Bundles.txt";
}

bool LV2World::look() {
    std::lock_guard lookLock(lookMutex_);
    if (lv2TrialsEnded()) return false;
    const std::vector<std::string> bundles = installedBundles();
    const std::map<std::string, LV2RememberedBundle> cache = readLV2BundleCache(cachePath());
    std::set<std::string> again;
    {
        std::lock_guard lock(catalogueMutex_);
        again.swap(again_);
    }
    std::vector<std::optional<LV2TrialVerdict>> verdicts(bundles.size());
    std::vector<std::uint64_t> trees(bundles.size());
    std::vector<std::size_t> tried;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        trees[i] = lv2BundleTreeHash(bundles[i]);
        const auto known = cache.find(bundles[i]);
        if (!again.count(bundles[i]) && known != cache.end() && lv2StillHolds(known->second, bundles[i], trees[i])) {
            verdicts[i] = known->second.verdict;
        } else {
            tried.push_back(i);
            folders.push_back(bundles[i]);
        }
    }
    if (!folders.empty())
        lv2Trial(lv2TrialHelper(), folders, LV2TrialLimits{},
                 [&](std::size_t k, LV2TrialVerdict verdict) { verdicts[tried[k]] = std::move(verdict); });
    if (lv2TrialsEnded()) return false;

    std::map<std::string, LV2RememberedBundle> remembered;
    auto catalogue = std::make_shared<Catalogue>();
    std::vector<std::pair<std::string, std::string>> lacking; // URI, line
    // A URI belongs to the first bundle that declares it, whether its plug-in passed or not.
    std::set<std::string> claimed;
    const auto refuse = [&](const std::string& folder, std::string line) {
        catalogue->refusals.push_back({folder, line});
        catalogue->unavailable.push_back(std::move(line));
    };
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        if (!verdicts[i]) continue;
        const LV2TrialVerdict& verdict = *verdicts[i];
        const std::string& folder = bundles[i];
        if (verdict.answered && trees[i] != 0)
            remembered[folder] = {trees[i], lv2OutsideHash(folder, verdict.files), verdict};
        if (verdict.problem) {
            refuse(folder, folder + ": " + *verdict.problem);
            continue;
        }
        catalogue->treeOf[folder] = trees[i];
        for (const LV2TrialRefusal& refusal : verdict.refused)
            if (claimed.insert(refusal.uri).second)
                refuse(folder, (refusal.name.empty() ? refusal.uri : refusal.name) + " (" + folder + "): " + refusal.reason);
        for (const LV2TrialPlugin& plugin : verdict.plugins) {
            if (!claimed.insert(plugin.uri).second) continue;
            catalogue->bundleOf.emplace(plugin.uri, folder);
            if (plugin.audioInputs == 0 || plugin.audioOutputs == 0) continue;
            const std::string name = plugin.name.empty() ? plugin.uri : plugin.name;
            if (const std::string feature = missingFeature(plugin.requiredFeatures); !feature.empty()) {
                lacking.emplace_back(plugin.uri, missingFeatureText(name + " (" + folder + "):", feature));
                continue;
            }
            LV2PluginInfo info;
            info.uri = plugin.uri;
            info.name = name;
            info.author = plugin.author;
            info.component = lv2Component(plugin.uri);
            info.audioInputs = plugin.audioInputs;
            info.audioOutputs = plugin.audioOutputs;
            for (const std::string& type : plugin.classes)
                if (std::string family = lv2EffectType(type);
                    !family.empty() && std::find(info.types.begin(), info.types.end(), family) == info.types.end())
                    info.types.push_back(std::move(family));
            catalogue->effects.push_back(std::move(info));
        }
    }
    std::sort(catalogue->effects.begin(), catalogue->effects.end(),
              [](const auto& a, const auto& b) { return a.uri < b.uri; });
    std::sort(lacking.begin(), lacking.end());
    for (auto& entry : lacking)
        catalogue->unavailable.push_back(std::move(entry.second));
    if (!folders.empty()) writeLV2BundleCache(cachePath(), remembered);
    std::lock_guard lock(catalogueMutex_);
    catalogue_ = std::move(catalogue);
    lastTried_ = folders.size();
    return true;
}

void LV2World::tryAgain(const std::string& folder) {
    std::lock_guard lock(catalogueMutex_);
    again_.insert(folder);
}

std::vector<LV2Refusal> LV2World::lastRefusals() {
    std::lock_guard lock(catalogueMutex_);
    return catalogue_ ? catalogue_->refusals : std::vector<LV2Refusal>{};
}

bool LV2World::looked() {
    std::lock_guard lock(catalogueMutex_);
    return catalogue_ != nullptr;
}

std::size_t LV2World::lastTried() {
    std::lock_guard lock(catalogueMutex_);
    return lastTried_;
}

std::shared_ptr<const LV2World::Catalogue> LV2World::catalogue() {
    {
        std::lock_guard lock(catalogueMutex_);
        if (catalogue_) return catalogue_;
    }
    {
        // The first look, or the one under way.
        std::lock_guard lookLock(lookMutex_);
        std::lock_guard lock(catalogueMutex_);
        if (catalogue_) return catalogue_;
    }
    look();
    std::lock_guard lock(catalogueMutex_);
    return catalogue_ ? catalogue_ : std::make_shared<const Catalogue>();
}

std::vector<LV2PluginInfo> LV2World::effects() {
    return catalogue()->effects;
}

std::vector<std::string> LV2World::unavailable() {
    return catalogue()->unavailable;
}

std::optional<std::string> LV2World::findEffect(const UnitComponent& component) {
    std::optional<std::string> found;
    for (const auto& info : catalogue()->effects) {
        if (info.component.type != component.type || info.component.subtype != component.subtype ||
            info.component.manufacturer != component.manufacturer)
            continue;
        if (found) return std::nullopt;
        found = info.uri;
    }
    return found;
}

const LilvPlugin* LV2World::pluginLocked(const std::string& uri) {
    const auto known = catalogue();
    const auto bundle = known->bundleOf.find(uri);
    if (bundle == known->bundleOf.end()) return nullptr;
    const std::string& folder = bundle->second;
    if (!read_.count(folder)) {
        // Only as the helper loaded it.
        const auto tree = known->treeOf.find(folder);
        if (tree == known->treeOf.end() || tree->second != lv2BundleTreeHash(folder)) return nullptr;
        // lilv wants the bundle as a file URI ending in a slash.
        LilvNode* bundleURI = lilv_new_file_uri(world_, nullptr, (folder + "/").c_str());
        if (!bundleURI) return nullptr;
        lilv_world_load_bundle(world_, bundleURI);
        lilv_node_free(bundleURI);
        read_.insert(folder);
    }
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    if (!node) return nullptr;
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return plugin;
}

} // namespace tq
