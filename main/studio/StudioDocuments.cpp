// Studio: the active document and the switch between tabs.
#include "main/studio/Studio.hpp"

#include "main/history/ParameterUndoContext.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <algorithm>

namespace tq {

bool Studio::choose(int index, bool remember) {
    if (settings_.busy) return false;
    if (index < 0 || size_t(index) >= documents_.sessions.size()) return false;
    const Uuid target = documents_.sessions[size_t(index)].id;
    const bool entersOtherRack = rackOwner_ != target;
    if (entersOtherRack) {
        try {
            storeDocumentRack();
        } catch (const std::exception& error) {
            setStatus(QStringLiteral("Cannot switch files: could not preserve plug-in settings. ") +
                      QString::fromStdString(error.what()));
            return false;
        }
    }
    // Swapping in the other document's state is no user change, and nothing recorded later may
    // join a step begun on the old tab.
    ParameterUndoContext::Suppression suppressed;
    parameterHistory_->activeGroup.reset();
    if (remember) rememberTab();
    stop();
    invalidatePreview();
    setCurrent(index);
    if (entersOtherRack) restoreDocumentRack(target);
    setSelectedSection(std::nullopt);
    setSelectionDragging(false);
    setCompare(false);
    settings_.alternateZoom.reset();
    selection_.keyboardAnchor.reset();

    // `clip` is now the new document's edited audio: compare is off and the preview is gone.
    const TabViewState view = documents_.viewOf(active().id).fittedTo(clip());
    setSelectedChannel(view.channel);
    setSelection(view.selection);
    setViewport(view.viewport);
    setVerticalZoom(view.zoomY);
    setPlayhead(view.playhead);
    setEnvelopePoints(view.envelope ? *view.envelope : flatEnvelope());
    setShowEnvelope(view.showEnvelope);
    setReport(std::nullopt);
    setDetailedReport(std::nullopt);
    liveSpectrum_->clear();
    setRevision(settings_.revision + 1);
    return true;
}

void Studio::rememberTab() {
    if (!hasFile()) return;
    TabViewState view;
    view.selection = selection_.selection;
    view.viewport = settings_.viewport;
    view.playhead = playhead();
    view.zoomY = settings_.verticalZoom;
    view.channel = selection_.selectedChannel;
    view.envelope = settings_.envelopePoints;
    view.showEnvelope = settings_.showEnvelope;
    documents_.tabViews[active().id] = view;
}

void Studio::moveFileTab(const Uuid& id, const Uuid& target) {
    if (settings_.busy) return;
    const int before = documents_.current;
    if (!documents_.moveTab(id, target)) return;
    documentsEdited();
    if (documents_.current != before) {
        emit currentChanged();
        emit changed();
    }
}

} // namespace tq
