// Studio: the compare bench it holds, and the active document's snapshots.
#include "main/bench/ComparisonBench.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"

#include <QPointer>

namespace tq {

ComparisonBench& Studio::comparisonBench() {
    if (!comparisonController_) comparisonController_ = new ComparisonBench(this, this);
    return *comparisonController_;
}

ComparisonBench::ViewFactory& ComparisonBench::viewFactory() {
    static ViewFactory factory;
    return factory;
}

void Studio::showComparisonBench() {
    if (!hasFile()) return;
    ComparisonBench& bench = comparisonBench();
    if (!ComparisonBench::viewFactory()) return;
    // The bench always opens in the dock; the factory makes a fresh view for each host, so the
    // dock's Expand opens a view of its own in a window.
    QPointer<Studio> studio = this;
    QPointer<ComparisonBench> held = &bench;
    EmbeddedToolState::shared().present(
        QStringLiteral("Compare Bench"),
        [studio, held]() -> QWidget* {
            if (!studio || !held || !ComparisonBench::viewFactory()) return nullptr;
            return ComparisonBench::viewFactory()(*studio, *held);
        },
        860, 600);
}

void Studio::setBench(std::vector<BenchSnapshot> snapshots) {
    Session* document = documents_.activeSession();
    if (!document) return;
    document->bench = std::move(snapshots);
    documentsEdited();
}

} // namespace tq
