#pragma once
// LV2World: the installed LV2 plug-ins of this computer, loaded once per process from the
// standard LV2 folders (LV2_PATH when set, read on first use) and the program's own lib/lv2
// folder, through lilv.
//
// Identity codes. Racks store an effect as the three component codes of its unit; an LV2 plug-in
// has a URI instead. The codes are derived from the URI alone, so they are the same on every
// computer and in every version of the plug-in:
//   type         'aufx' for every effect;
//   subtype      the 32-bit FNV-1a hash of the whole URI (UTF-8 bytes);
//   manufacturer the 32-bit FNV-1a hash of the URI's authority: the text up to the first '/'
//                after "://" ("http://lv2plug.in"), or for URIs without "://" the text before the
//                last ':' (the whole URI when it has none).
// A stored effect is found again by matching codes among the installed plug-ins; when a URI is
// known it is matched by URI. Never by a path.
//
// Damaged bundles. The world never hands lilv a bundle that LV2BundleCheck refuses (nesting that
// would overflow the parser's stack, huge files, a FIFO or device among its files): the bundles of
// every folder on the path are looked at one by one and loaded one by one, and those refused are
// listed by unavailable() with their folder. Plug-ins that require a host feature this program
// does not give are not offered as effects; unavailable() names them with the missing feature.
//
// Thread safety: lilv worlds are not thread-safe, so every call that touches the world takes
// mutex(); this class does that itself. The URID map is safe from any thread.
#include "platform/lv2/EffectUnit.hpp"

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tq {

// One installed plug-in that can serve as an effect (it has audio input and audio output).
struct LV2PluginInfo {
    std::string uri;
    std::string name;
    // The plug-in's author (doap:maintainer's name), as it is; empty when none is given.
    std::string author;
    // The effect types its declared LV2 classes name, as users know them ("EQ", "Reverb",
    // "Dynamics", ...), each once, in the order declared; empty when it declares no class.
    std::vector<std::string> types;
    UnitComponent component;
    int audioInputs = 0;
    int audioOutputs = 0;
};

std::uint32_t lv2Subtype(const std::string& uri);
std::uint32_t lv2Manufacturer(const std::string& uri);
UnitComponent lv2Component(const std::string& uri);
// The effect type a user knows for an LV2 plug-in class (a URI of the LV2 core vocabulary):
// subclasses join their family (a compressor is "Dynamics", a parametric EQ "EQ"); empty for the
// root class lv2:Plugin, for core classes without a family here and for classes of other
// vocabularies.
std::string lv2EffectType(const std::string& classURI);

class LV2World {
  public:
    // The process's world, loading every installed plug-in on first use.
    static LV2World& shared();

    // Installed plug-ins with audio input and output that this host can run, sorted by URI.
    std::vector<LV2PluginInfo> effects();
    // What is installed but cannot be offered, one line each: every refused bundle as its folder,
    // ": " and why; then every effect that needs a feature this host
    // lacks (by URI) as its name, its bundle's folder in brackets and that feature.
    std::vector<std::string> unavailable();
    // The host features every LV2 unit of this program is given.
    static const std::vector<std::string>& hostFeatures();
    // The first feature the plug-in requires that hostFeatures() lacks; empty when none. Use under
    // mutex().
    static std::string missingFeatureLocked(const LilvPlugin* plugin);
    // "NAME needs the LV2 feature FEATURE, which this program does not offer."
    static std::string missingFeatureText(const std::string& name, const std::string& feature);
    // The folders searched: LV2_PATH when set, else lilv's own default, each with "~" expanded.
    static std::vector<std::string> searchFolders();
    // The URI of the installed effect with these codes; nothing when none matches, or when two
    // installed effects share them (then only the URI can tell them apart).
    std::optional<std::string> findEffect(const UnitComponent& component);
    // The installed plug-in with this URI, or null. Use under mutex().
    const LilvPlugin* pluginLocked(const std::string& uri);

    LilvWorld* worldLocked() { return world_; }
    std::mutex& mutex() { return mutex_; }

    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }
    LV2_URID urid(const char* uri);

    ~LV2World();

  private:
    LV2World();
    void loadFolders();
    void loadOwnPlugins();
    // Loads the bundles, in order, but those that are damaged, which are noted as unavailable.
    void loadCheckedBundlesLocked(const std::vector<std::string>& bundles);
    std::vector<std::string> declaredTypesLocked(const LilvPlugin* plugin, const LilvNode* type);
    static LV2_URID mapURI(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    std::mutex mutex_;
    LilvWorld* world_ = nullptr;
    std::vector<std::string> refused_;
    std::mutex uridMutex_;
    std::unordered_map<std::string, LV2_URID> urids_;
    std::deque<std::string> uris_; // index urid - 1; a deque keeps c_str() stable
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

} // namespace tq
