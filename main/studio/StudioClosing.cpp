// Studio: closing document tabs, the empty editor after the last one, and the one test of whether
// a document holds work that closing would lose.
#include "main/studio/Studio.hpp"

#include "main/directfx/DirectEffectsModel.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include <algorithm>

namespace tq {

namespace {

// A closed document's samples lie mostly in the allocator's arenas (buffers below its dynamic
// mapping threshold, which rises to 32 MiB once large buffers are freed), which it keeps for reuse
// rather than returning them: a long session stayed hundreds of megabytes above an empty program
// after its tabs closed. Once the event loop has turned (views let go of the buffers on the change
// signals, the peak store drops the indexes of freed buffers), the free pages are handed back, off
// the main thread, since a trim walks every arena.
void returnFreedMemory(QObject* context) {
    QTimer::singleShot(0, context, [] {
        WaveIndexStore::shared().entryCount(); // sweeps the indexes of freed buffers
#if !defined(__SANITIZE_ADDRESS__)
        // (Under the address sanitizer the allocator is the sanitizer's: glibc's arenas are unset.)
        QThreadPool::globalInstance()->start([] { ::malloc_trim(0); });
#endif
    });
}

} // namespace

bool Studio::documentHoldsWork(const Uuid& id) const {
    const auto& open = documents_.sessions;
    const auto document =
        std::find_if(open.begin(), open.end(), [&](const Session& s) { return s.id == id; });
    if (document == open.end()) return false;
    // Audio that exists only in memory (a recording, a copy) is work even untouched.
    if (document->edited() || !document->markers.empty() || !document->sourceFormat) return true;
    if (rackOwner_ && *rackOwner_ == id) {
        if (!rack().empty()) return true;
    } else if (const auto stored = documentRacks_.find(id); stored != documentRacks_.end()) {
        if (!stored->second.effects.empty()) return true;
    }
    return !document->bench.empty();
}

void Studio::closeTab(const Uuid& closing, bool confirm) {
    if (busy()) return;
    // A copy: callers pass ids that live in `sessions`, which the removal below shifts.
    const Uuid id = closing;
    auto& open = documents_.sessions;
    const auto found = std::find_if(open.begin(), open.end(), [&](const Session& s) { return s.id == id; });
    if (found == open.end()) return;
    const size_t index = size_t(found - open.begin());
    if (confirm && documentHoldsWork(id)) {
        AlertRequest request;
        request.message = QStringLiteral("Close ") + found->name + QStringLiteral("?");
        request.informative =
            QStringLiteral("Make sure any audio edits, effect settings and marker notes you want to "
                           "keep have been exported or saved as a session.");
        request.buttons = {QStringLiteral("Keep Open"), QStringLiteral("Close File")};
        if (Dialogs::current().alert(request) != 1) return;
    }
    try {
        storeDocumentRack();
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Cannot close file: ") + QString::fromStdString(error.what()));
        return;
    }
    rememberTab();
    const Uuid activeId = active().id;
    stop();
    invalidatePreview();

    open.erase(open.begin() + std::ptrdiff_t(index));
    documentRacks_.erase(id);
    if (rackOwner_ && *rackOwner_ == id) rackOwner_.reset();
    documents_.tabViews.erase(id);
    selectionBookmarks_.erase(id);
    DirectEffectsModel::shared().forget(id);
    documentsEdited();
    returnFreedMemory(this);

    if (!open.empty()) {
        const auto still =
            std::find_if(open.begin(), open.end(), [&](const Session& s) { return s.id == activeId; });
        const size_t next =
            still != open.end() ? size_t(still - open.begin()) : std::min(index, open.size() - 1);
        choose(int(next), false);
        return;
    }
    {
        ParameterUndoContext::Suppression suppressed;
        clearRack();
        setLastAppliedRack({});
    }
    liveSpectrum_->clear();
    setCurrent(0);
    setSelection(std::nullopt);
    setSelectedChannel(std::nullopt);
    if (playhead() != 0) setPlayhead(0);
    setViewport({0, 1});
    setCompare(false);
    setSpectralImage(QImage());
    setAnalysing(false);
    setAnalysisID(Uuid::random());
    setReport(std::nullopt);
    setDetailedReport(std::nullopt);
    setStatus(QStringLiteral("No audio files open."));
    setRevision(revision() + 1);
}

} // namespace tq
