#include "platform/lv2/LV2World.hpp"

#include "platform/lv2/LV2BundleCheck.hpp"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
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
    loadFolders();
    loadOwnPlugins();
    // The specifications and plug-in classes of the bundles loaded above; the empty path keeps
    // lilv from reading the folders again unchecked.
    LilvNode* none = lilv_new_string(world_, "");
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, none);
    lilv_node_free(none);
    lilv_world_load_all(world_);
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

// Bundle by bundle in the order of the path, as lilv would load them, each looked at first.
void LV2World::loadFolders() {
    namespace fs = std::filesystem;
    std::vector<std::string> bundles;
    for (const std::string& folder : searchFolders()) {
        std::error_code error;
        std::vector<fs::path> found;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            std::error_code kind;
            if (entry->is_directory(kind)) found.push_back(entry->path());
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& bundle : found)
            bundles.push_back(bundle.string());
    }
    loadCheckedBundlesLocked(bundles);
}

void LV2World::loadCheckedBundlesLocked(const std::vector<std::string>& bundles) {
    std::vector<std::string> sound;
    for (const std::string& folder : bundles) {
        if (auto problem = lv2BundleProblem(folder)) {
            refused_.push_back(folder + ": " + *problem);
            continue;
        }
        // A folder without a manifest is no bundle.
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(folder) / "manifest.ttl", error))
            sound.push_back(folder);
    }
    // What the look cannot tell (the parser's own limits) a child finds out first, at its own
    // risk; each bundle it got through loads here while it reads the next.
    lv2TrialLoad(sound, [&](std::size_t i, std::optional<std::string> problem) {
        if (problem) {
            refused_.push_back(sound[i] + ": " + *problem);
            return;
        }
        // lilv wants the bundle as a file URI ending in a slash.
        LilvNode* uri = lilv_new_file_uri(world_, nullptr, (sound[i] + "/").c_str());
        if (!uri) return;
        lilv_world_load_bundle(world_, uri);
        lilv_node_free(uri);
    });
}

const std::vector<std::string>& LV2World::hostFeatures() {
    static const std::vector<std::string> features = {LV2_URID__map,
                                                      LV2_URID__unmap,
                                                      LV2_OPTIONS__options,
                                                      LV2_BUF_SIZE__boundedBlockLength,
                                                      LV2_STATE__loadDefaultState,
                                                      LV2_CORE__hardRTCapable,
                                                      LV2_CORE__inPlaceBroken,
                                                      LV2_CORE__isLive};
    return features;
}

std::string LV2World::missingFeatureText(const std::string& name, const std::string& feature) {
    return name + " needs the LV2 feature " + feature + ", which this program does not offer.";
}

std::string LV2World::missingFeatureLocked(const LilvPlugin* plugin) {
    const auto& offered = hostFeatures();
    std::string missing;
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    LILV_FOREACH(nodes, i, required) {
        const LilvNode* feature = lilv_nodes_get(required, i);
        if (!lilv_node_is_uri(feature)) continue;
        const std::string uri = lilv_node_as_uri(feature);
        if (std::find(offered.begin(), offered.end(), uri) == offered.end()) {
            missing = uri;
            break;
        }
    }
    lilv_nodes_free(required);
    return missing;
}

// The plug-ins installed with the program (its lib/lv2 folder beside bin/) are found without
// LV2_PATH, unless that folder is on the path lilv searched already.
void LV2World::loadOwnPlugins() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return;
    const fs::path own = fs::weakly_canonical(self.parent_path() / ".." / "lib" / "lv2", error);
    if (error || !fs::is_directory(own, error)) return;
    // Bundles of the same name that the search path holds already (the folder itself on the path,
    // or a test tree's copy) are not loaded twice.
    std::set<std::string> loaded;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    LILV_FOREACH(plugins, i, plugins) {
        const LilvNode* bundleURI = lilv_plugin_get_bundle_uri(lilv_plugins_get(plugins, i));
        if (char* file = lilv_file_uri_parse(lilv_node_as_uri(bundleURI), nullptr)) {
            loaded.insert(fs::path(file).parent_path().filename().string());
            lilv_free(file);
        }
    }
    std::vector<std::string> bundles;
    for (const fs::directory_entry& entry : fs::directory_iterator(own, error))
        if (entry.path().extension() == ".lv2" && entry.is_directory(error) &&
            !loaded.count(entry.path().filename().string()))
            bundles.push_back(entry.path().string());
    std::sort(bundles.begin(), bundles.end());
    loadCheckedBundlesLocked(bundles);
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

std::vector<LV2PluginInfo> LV2World::effects() {
    std::lock_guard lock(mutex_);
    std::vector<LV2PluginInfo> result;
    LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(world_, LV2_CORE__OutputPort);
    LilvNode* type = lilv_new_uri(world_, LILV_NS_RDF "type");
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    LILV_FOREACH(plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        LV2PluginInfo info;
        info.uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        info.audioInputs = int(lilv_plugin_get_num_ports_of_class(plugin, audio, input, nullptr));
        info.audioOutputs = int(lilv_plugin_get_num_ports_of_class(plugin, audio, output, nullptr));
        if (info.audioInputs == 0 || info.audioOutputs == 0) continue;
        if (!missingFeatureLocked(plugin).empty()) continue;
        if (LilvNode* name = lilv_plugin_get_name(plugin)) {
            info.name = lilv_node_as_string(name);
            lilv_node_free(name);
        } else {
            info.name = info.uri;
        }
        info.component = lv2Component(info.uri);
        if (LilvNode* author = lilv_plugin_get_author_name(plugin)) {
            info.author = lilv_node_as_string(author);
            lilv_node_free(author);
        }
        info.types = declaredTypesLocked(plugin, type);
        result.push_back(std::move(info));
    }
    lilv_node_free(type);
    lilv_node_free(audio);
    lilv_node_free(input);
    lilv_node_free(output);
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.uri < b.uri; });
    return result;
}

std::vector<std::string> LV2World::unavailable() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result = refused_;
    LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
    LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
    LilvNode* output = lilv_new_uri(world_, LV2_CORE__OutputPort);
    std::vector<std::pair<std::string, std::string>> plugins; // URI, line
    const LilvPlugins* all = lilv_world_get_all_plugins(world_);
    LILV_FOREACH(plugins, i, all) {
        const LilvPlugin* plugin = lilv_plugins_get(all, i);
        if (lilv_plugin_get_num_ports_of_class(plugin, audio, input, nullptr) == 0 ||
            lilv_plugin_get_num_ports_of_class(plugin, audio, output, nullptr) == 0)
            continue;
        const std::string feature = missingFeatureLocked(plugin);
        if (feature.empty()) continue;
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        std::string name = uri;
        if (LilvNode* named = lilv_plugin_get_name(plugin)) {
            name = lilv_node_as_string(named);
            lilv_node_free(named);
        }
        std::string folder;
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr)) {
            folder = std::filesystem::path(path).parent_path().string();
            lilv_free(path);
        }
        plugins.emplace_back(uri, missingFeatureText(name + " (" + folder + "):", feature));
    }
    lilv_node_free(audio);
    lilv_node_free(input);
    lilv_node_free(output);
    std::sort(plugins.begin(), plugins.end());
    for (auto& entry : plugins)
        result.push_back(std::move(entry.second));
    return result;
}

// Every class of the LV2 core vocabulary that the plug-in declares (lilv_plugin_get_class gives
// only one), as effect types: through lv2EffectType, or by the label lilv knows for a core class
// that has no family there. Classes of other vocabularies (doap:Project, which many bundles add)
// say nothing of what the effect does.
std::vector<std::string> LV2World::declaredTypesLocked(const LilvPlugin* plugin, const LilvNode* type) {
    std::vector<std::string> types;
    const auto add = [&](std::string name) {
        if (!name.empty() && std::find(types.begin(), types.end(), name) == types.end())
            types.push_back(std::move(name));
    };
    LilvNodes* classes = lilv_plugin_get_value(plugin, type);
    if (!classes) return types;
    const LilvPluginClasses* known = lilv_world_get_plugin_classes(world_);
    LILV_FOREACH(nodes, i, classes) {
        const LilvNode* node = lilv_nodes_get(classes, i);
        if (!lilv_node_is_uri(node)) continue;
        const std::string uri = lilv_node_as_uri(node);
        if (!uri.starts_with(LV2_CORE_PREFIX) || uri == LV2_CORE__Plugin) continue;
        std::string name = lv2EffectType(uri);
        if (name.empty())
            if (const LilvPluginClass* other = lilv_plugin_classes_get_by_uri(known, node))
                if (const LilvNode* label = lilv_plugin_class_get_label(other))
                    name = lilv_node_as_string(label);
        add(std::move(name));
    }
    lilv_nodes_free(classes);
    return types;
}

std::optional<std::string> LV2World::findEffect(const UnitComponent& component) {
    std::optional<std::string> found;
    for (const auto& info : effects()) {
        if (info.component.type != component.type || info.component.subtype != component.subtype ||
            info.component.manufacturer != component.manufacturer)
            continue;
        if (found) return std::nullopt;
        found = info.uri;
    }
    return found;
}

const LilvPlugin* LV2World::pluginLocked(const std::string& uri) {
    LilvNode* node = lilv_new_uri(world_, uri.c_str());
    if (!node) return nullptr;
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return plugin;
}

} // namespace tq
