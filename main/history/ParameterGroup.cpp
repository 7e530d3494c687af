#include "main/history/ParameterGroup.hpp"

#include "main/history/ParameterUndoContext.hpp"

namespace tq {

void ParameterGroup::add(ParameterChange change) {
    const QString key = change.key;
    bool merged = false;
    for (ParameterChange& existing : changes) {
        if (existing.key == key) {
            existing.redo = std::move(change.redo);
            merged = true;
            break;
        }
    }
    if (!merged) changes.push_back(std::move(change));
    lastKey = key;
    lastTime = ParameterUndoContext::now();
    event = ParameterUndoContext::event;
    gesture = ParameterUndoContext::gesture;
}

void ParameterGroup::runUndo() const {
    // Copy first: an action may reach the tracker and merge into a step, never this one, but the
    // list must not move under the loop either way.
    const std::vector<ParameterChange> steps = changes;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (it->undo) it->undo();
}

void ParameterGroup::runRedo() const {
    const std::vector<ParameterChange> steps = changes;
    for (const ParameterChange& change : steps)
        if (change.redo) change.redo();
}

} // namespace tq
