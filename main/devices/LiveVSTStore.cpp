#include "main/devices/LiveVSTStore.hpp"

#include "live/TonquillLive.h"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/plugins/VST3Catalogue.hpp"
#include "main/plugins/VST3Folders.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace tq {
namespace {

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::system_error(errno, std::generic_category(), path);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), path);
    return bytes;
}

} // namespace

LiveVSTInstance::LiveVSTInstance(const VST3Descriptor& descriptor) {
    validateVST3Descriptor(descriptor);
    const std::string bundle = checkInstalledVST3(descriptor, loadVST3Catalogue());
    ScratchFolder folder;
    const std::string state = folder.file("state");
    writeFileAtomically(state, std::string_view(reinterpret_cast<const char*>(descriptor.state.data()),
                                                descriptor.state.size()));
    // No saved state yet: the plug-in's defaults.
    handle_ = tq_vst_create(bundle.c_str(), descriptor.classID.c_str(),
                            descriptor.state.empty() ? nullptr : state.c_str());
    if (!handle_) throw pluginError(tq_vst_error());
    tq_vst_name(handle_, descriptor.name.c_str());
    directory_ = folder.release();
}

LiveVSTInstance::~LiveVSTInstance() {
    tq_vst_free(handle_);
    removeScratchDirectory(directory_);
}

std::shared_ptr<LiveVSTInstance> LiveVSTInstance::make(const VST3Descriptor& descriptor) {
    PluginCall call(descriptor.name, pluginDeadlines().load);
    auto* made = new LiveVSTInstance(descriptor);
    return std::shared_ptr<LiveVSTInstance>(
        made, [](LiveVSTInstance* gone) { startPluginThread([gone] { delete gone; }); });
}

bool LiveVSTInstance::configure(int channels, double rate) {
    if (configured_ && configured_->first == channels && configured_->second == rate) return true;
    configured_.reset();
    if (tq_vst_configure(handle_, channels, rate) != 1) return false;
    configured_ = std::pair(channels, rate);
    return true;
}

Bytes LiveVSTInstance::saveState() {
    if (tq_vst_save(handle_, statePath().c_str()) != 1) throw pluginError(tq_vst_error());
    return readBytes(statePath());
}

std::shared_ptr<LiveVSTInstance> LiveVSTStore::ready(const RackEffect& effect) {
    if (auto found = instances_.find(effect.id); found != instances_.end()) return found->second;
    if (!effect.vst3) throw pluginError("Missing VST3 state.");
    auto instance = LiveVSTInstance::make(*effect.vst3);
    instances_[effect.id] = instance;
    return instance;
}

std::shared_ptr<LiveVSTInstance> LiveVSTStore::find(const Uuid& id) const {
    const auto found = instances_.find(id);
    return found == instances_.end() ? nullptr : found->second;
}

void LiveVSTStore::adopt(const Uuid& id, std::shared_ptr<LiveVSTInstance> instance) {
    if (instance) instances_.emplace(id, std::move(instance));
}

std::optional<std::vector<RackEffect>> LiveVSTStore::captured(const std::vector<RackEffect>& rack) {
    std::vector<RackEffect> copy = rack;
    for (RackEffect& slot : copy) {
        const auto found = instances_.find(slot.id);
        if (found == instances_.end() || !slot.vst3) continue;
        slot.vst3->state = found->second->saveState();
    }
    if (copy == rack) return std::nullopt;
    return copy;
}

void LiveVSTStore::reconcile(const std::vector<RackEffect>& rack) {
    std::unordered_set<Uuid> kept;
    for (const RackEffect& slot : rack)
        kept.insert(slot.id);
    std::erase_if(instances_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

} // namespace tq
