#pragma once
// The VST3 effects of the rack that play live inside this process, one instance per rack slot.
//
// LiveVSTInstance is one in-process plug-in of the live library, created from a slot's
// VST3Descriptor: its state bytes go to a file "state" in a scratch folder of its own, from which
// the library loads them. A bundle named by a rack is outside input: it is loaded only when it
// lies under the VST3 folders and the catalogue lists it (checkInstalledVST3); otherwise the
// catalogue's "NAME is unavailable: ..." message stands and nothing loads.
//
// LiveVSTStore keeps the instances by slot id, so a slot keeps its plug-in (its settings, its
// open editor, its inner state) across stops and restarts; captured() writes their current states
// back into a copy of the rack; reconcile() drops instances of slots that left the rack (a step
// still playing one keeps it alive until the step goes).
//
// Main thread only; the render thread uses an instance only through its step.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/model/VST3Descriptor.hpp"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct TqLiveVST;

namespace tq {

class LiveVSTInstance {
  public:
    // Throws PluginError: the validation's, the catalogue's or the library's message; a state
    // file that cannot be written throws the file system's error.
    explicit LiveVSTInstance(const VST3Descriptor& descriptor);
    ~LiveVSTInstance();
    LiveVSTInstance(const LiveVSTInstance&) = delete;
    LiveVSTInstance& operator=(const LiveVSTInstance&) = delete;

    // Made on a plug-in thread, its end runs on one too (see PluginCalls).
    static std::shared_ptr<LiveVSTInstance> make(const VST3Descriptor& descriptor);

    TqLiveVST* handle() const { return handle_; }
    // Sets the channel count (1 or 2) and rate the plug-in processes; nothing when it already
    // has them. False with the library's message in tq_vst_error() when the plug-in refuses.
    // One thread at a time, never while a render uses the plug-in.
    bool configure(int channels, double rate);
    // Whether the last configure() set exactly these.
    bool configuredAs(int channels, double rate) const {
        return configured_ && configured_->first == channels && configured_->second == rate;
    }
    const std::string& directory() const { return directory_; }
    std::string statePath() const { return directory_ + "/state"; }
    // Saves the plug-in's current state and returns the file's bytes. Throws PluginError with the
    // library's message, or the file system's error.
    Bytes saveState();

  private:
    std::string directory_;
    TqLiveVST* handle_ = nullptr;
    std::optional<std::pair<int, double>> configured_;
};

class LiveVSTStore {
  public:
    const std::unordered_map<Uuid, std::shared_ptr<LiveVSTInstance>>& instances() const { return instances_; }
    // The slot's instance, made when missing. Throws "Missing VST3 state." for a slot without a
    // descriptor, else as LiveVSTInstance does.
    std::shared_ptr<LiveVSTInstance> ready(const RackEffect& effect);
    // The slot's instance when there is one.
    std::shared_ptr<LiveVSTInstance> find(const Uuid& id) const;
    // Keeps an instance made elsewhere (a start's worker) for the slot, unless it has one.
    void adopt(const Uuid& id, std::shared_ptr<LiveVSTInstance> instance);
    // The rack with every live instance's current state in its slot's descriptor; nothing when
    // no slot changed. Throws on the first failure (nothing is changed then). The caller stops
    // live playback first, so no render thread uses a plug-in while its state is read.
    std::optional<std::vector<RackEffect>> captured(const std::vector<RackEffect>& rack);
    void reconcile(const std::vector<RackEffect>& rack);
    void clear() { instances_.clear(); }

  private:
    std::unordered_map<Uuid, std::shared_ptr<LiveVSTInstance>> instances_;
};

} // namespace tq
