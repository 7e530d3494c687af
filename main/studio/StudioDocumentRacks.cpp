// Studio: one rack per open document. The rack of the document being left is stored, the rack of
// the document being entered is loaded, so effects, plug-in states and switches never leak from
// one file to another.
#include "main/studio/Studio.hpp"

#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginManager.hpp"

#include <algorithm>

namespace tq {

void Studio::storeDocumentRack() {
    if (!rackOwner_) return;
    const auto& open = documents_.sessions;
    if (std::none_of(open.begin(), open.end(), [&](const Session& s) { return s.id == *rackOwner_; })) return;
    ParameterUndoContext::Suppression suppressed;
    stop();
    rackPlugins_->capture(*this);
    documentRacks_[*rackOwner_] =
        DocumentRackState{rack(),           rackName(),       rackBypassed(), rackTail(), liveRackEnabled(),
                          expandedEffect(), lastAppliedRack()};
}

void Studio::restoreDocumentRack(const Uuid& id) {
    const auto stored = documentRacks_.find(id);
    const DocumentRackState state = stored != documentRacks_.end() ? stored->second : DocumentRackState{};
    ParameterUndoContext::Suppression suppressed;
    stop();
    // The old rack's live chain goes before anything of the new one is built.
    setRack({});
    rackOwner_ = id;
    setRack(state.effects);
    setRackName(state.name);
    setRackBypassed(state.bypassed);
    setRackTail(state.tail);
    setLiveRackEnabled(state.live);
    setExpandedEffect(state.selected);
    setLastAppliedRack(state.lastApplied);
}

} // namespace tq
