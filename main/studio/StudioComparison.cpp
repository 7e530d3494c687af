// Studio: the compare bench it holds, and the active document's snapshots.
#include "main/bench/ComparisonBench.hpp"
#include "main/studio/Studio.hpp"

namespace tq {

ComparisonBench& Studio::comparisonBench() {
    if (!comparisonController_) comparisonController_ = new ComparisonBench(this, this);
    return *comparisonController_;
}

void Studio::setBench(std::vector<BenchSnapshot> snapshots) {
    Session* document = documents_.activeSession();
    if (!document) return;
    document->bench = std::move(snapshots);
    documentsEdited();
}

} // namespace tq
