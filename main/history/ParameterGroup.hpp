#pragma once
// ParameterGroup: one settings undo step. The one object is shared by the tracker that may still
// merge changes into it and by the history that holds it, so a merge changes the step in place.
// A step keeps at most one change per key: the oldest undo and the newest redo of each setting.
// Main thread only.
#include "main/audio/clip/Uuid.hpp"
#include "main/history/ParameterChange.hpp"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tq {

class ParameterGroup {
  public:
    using Clock = std::chrono::system_clock;

    explicit ParameterGroup(QString label) : label(std::move(label)) {}

    // Never changed after the step opens: the label of its first change.
    const QString label;
    std::vector<ParameterChange> changes;
    Uuid event;
    QString lastKey;
    // The distant past (the clock's epoch) until the first merge: any real time is far later.
    Clock::time_point lastTime{};
    std::optional<Uuid> gesture;

    // Merges a change and stamps the step with the context's current event, gesture and time.
    void add(ParameterChange change);

    // Runs the undo actions last to first, or the redo actions first to last. The caller raises
    // the suppression depth around this.
    void runUndo() const;
    void runRedo() const;
};

} // namespace tq
