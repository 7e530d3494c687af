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
// The look at the installed bundles (look()). The bundles of every folder on the path and of the
// program's own lib/lv2 folder are tried by the trial helper (LV2Trial) before this process
// parses any of them; those it refuses (damaged files, a description that crashed or hung it) are
// listed by unavailable() with their folder and why, and so are the plug-ins whose own trial
// failed (a crash, a hang, too much memory, invalid audio). What it found of each bundle is
// remembered in the cache folder by the bundle's files (LV2BundleCache), so a look with nothing
// changed tries nothing; tryAgain() makes the next look try a bundle all the same. A URI declared
// by two bundles belongs to the first. This process then reads a bundle only when one of its
// plug-ins is first used, and only a bundle whose description the helper loaded (a bundle changed
// since it was read serves what was read until the program restarts); a plug-in its trial refused
// is not served. Plug-ins that require a host feature this program does not give are not offered
// as effects; unavailable() names them with the missing feature.
//
// Thread safety: lilv worlds are not thread-safe, so every call that touches the world takes
// mutex(); this class does that itself. The URID map is safe from any thread. A look blocks its
// caller (the trial: a second or so for a computer's bundles, seconds for each new bundle that
// misbehaves): never on the main thread. effects(), unavailable(), findEffect() and pluginLocked()
// look first when no look was made yet; lastRefusals() and tryAgain() never wait.
#include "platform/lv2/EffectUnit.hpp"

#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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

// A bundle, or a plug-in of one, that the trial refused: its folder and its line of unavailable().
struct LV2Refusal {
    std::string folder;
    std::string line;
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
    // The process's world; made at once, it looks at nothing until asked.
    static LV2World& shared();

    // Looks at the installed bundles afresh: bundles installed, changed or removed since the last
    // look count. Looks run one at a time; one asked for during another follows it. Returns
    // false when the program quits meanwhile (the last look's lists stay).
    bool look();
    // Whether a look has been made.
    bool looked();
    // Installed plug-ins with audio input and output that this host can run, sorted by URI.
    std::vector<LV2PluginInfo> effects();
    // What is installed but cannot be offered, one line each, in the order of the bundles: every
    // refused bundle as its folder, ": " and why, every plug-in its trial refused as its name, its
    // bundle's folder in brackets, ": " and why; then every effect that needs a feature this host
    // lacks (by URI) as its name, its bundle's folder in brackets and that feature.
    std::vector<std::string> unavailable();
    // The refusals of the last look (none before one); never looks, so the main thread may ask.
    std::vector<LV2Refusal> lastRefusals();
    // The bundle in `folder` is tried afresh by the next look, whatever is remembered of it. Returns
    // at once.
    void tryAgain(const std::string& folder);
    // The host features every LV2 unit of this program is given.
    static const std::vector<std::string>& hostFeatures();
    // The first feature the plug-in requires that hostFeatures() lacks; empty when none. Use under
    // mutex().
    static std::string missingFeatureLocked(const LilvPlugin* plugin);
    // The same for a list of required feature URIs.
    static std::string missingFeature(const std::vector<std::string>& required);
    // "NAME needs the LV2 feature FEATURE, which this program does not offer."
    static std::string missingFeatureText(const std::string& name, const std::string& feature);
    // The folders searched: LV2_PATH when set, else lilv's own default, each with "~" expanded.
    static std::vector<std::string> searchFolders();
    // The URI of the installed effect with these codes; nothing when none matches, or when two
    // installed effects share them (then only the URI can tell them apart).
    std::optional<std::string> findEffect(const UnitComponent& component);
    // The installed plug-in with this URI, its bundle read on first use, or null (also for a
    // plug-in of a bundle the trial refused). Use under mutex().
    const LilvPlugin* pluginLocked(const std::string& uri);
    // The file of remembered verdicts: $XDG_CACHE_HOME (else ~/.cache) /Tonquill/LV2 Bundles.txt.
    static std::string cachePath();
    // Bundles the last look had tried by the helper (not answered from the cache).
    std::size_t lastTried();

    LilvWorld* worldLocked() { return world_; }
    std::mutex& mutex() { return mutex_; }

    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }
    LV2_URID urid(const char* uri);

    ~LV2World();

  private:
    struct Catalogue;
    LV2World();
    std::shared_ptr<const Catalogue> catalogue();
    static LV2_URID mapURI(LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapURI(LV2_URID_Unmap_Handle handle, LV2_URID urid);

    std::mutex mutex_;
    LilvWorld* world_ = nullptr;
    // Bundles read into world_, by folder.
    std::set<std::string> read_;
    std::mutex lookMutex_;
    std::mutex catalogueMutex_;
    std::shared_ptr<const Catalogue> catalogue_;
    // Bundles the next look tries whatever the cache says (under catalogueMutex_).
    std::set<std::string> again_;
    std::size_t lastTried_ = 0;
    std::mutex uridMutex_;
    std::unordered_map<std::string, LV2_URID> urids_;
    std::deque<std::string> uris_; // index urid - 1; a deque keeps c_str() stable
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
};

} // namespace tq
