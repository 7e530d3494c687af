#include "main/history/LocalSettingsHistory.hpp"

#include "main/history/ParameterUndoContext.hpp"

#include <QPointer>

namespace tq {

LocalSettingsHistory::LocalSettingsHistory(QObject* parent)
    : QObject(parent), tracker_(new ParameterTracker(this)) {
    QPointer<LocalSettingsHistory> self(this);
    tracker_->enabled = [self] { return self && (!self->allowed || self->allowed()); };
    tracker_->latest = [self]() -> std::shared_ptr<ParameterGroup> {
        if (!self || self->past_.empty()) return nullptr;
        return self->past_.back();
    };
    tracker_->append = [self](std::shared_ptr<ParameterGroup> group) {
        if (self) self->adopt(std::move(group));
    };
}

void LocalSettingsHistory::adopt(std::shared_ptr<ParameterGroup> group) {
    past_.push_back(std::move(group));
    const bool hadFuture = !future_.empty();
    future_.clear();
    if (past_.size() > limit) past_.erase(past_.begin());
    emit pastChanged();
    if (hadFuture) emit futureChanged();
}

void LocalSettingsHistory::undo() {
    if (allowed && !allowed()) return;
    if (past_.empty()) return;
    std::shared_ptr<ParameterGroup> group = past_.back();
    past_.pop_back();
    tracker_->activeGroup.reset();
    {
        ParameterUndoContext::Suppression suppressed;
        group->runUndo();
    }
    future_.push_back(std::move(group));
    emit pastChanged();
    emit futureChanged();
}

void LocalSettingsHistory::redo() {
    if (allowed && !allowed()) return;
    if (future_.empty()) return;
    std::shared_ptr<ParameterGroup> group = future_.back();
    future_.pop_back();
    tracker_->activeGroup.reset();
    {
        ParameterUndoContext::Suppression suppressed;
        group->runRedo();
    }
    past_.push_back(std::move(group));
    emit pastChanged();
    emit futureChanged();
}

} // namespace tq

#include "moc_LocalSettingsHistory.cpp"
