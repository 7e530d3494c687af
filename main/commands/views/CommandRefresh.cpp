#include "main/commands/views/CommandRefresh.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/studio/Studio.hpp"

#include <QMetaObject>

namespace tq {

CommandRefresh::CommandRefresh(std::function<void()> rebuild, QObject* parent)
    : QObject(parent), rebuild_(std::move(rebuild)) {}

void CommandRefresh::follow(Studio& studio, QuickActionModel& model) {
    connect(&studio, &Studio::changed, this, &CommandRefresh::request);
    connect(&studio, &Studio::sessionsChanged, this, &CommandRefresh::request);
    connect(&model, &QuickActionModel::queryChanged, this, &CommandRefresh::request);
    connect(&model, &QuickActionModel::selectedChanged, this, &CommandRefresh::request);
    connect(&model, &QuickActionModel::favoritesChanged, this, &CommandRefresh::request);
}

void CommandRefresh::request() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &CommandRefresh::flush, Qt::QueuedConnection);
}

void CommandRefresh::flush() {
    if (!pending_) return;
    pending_ = false;
    rebuild_();
}

} // namespace tq

#include "moc_CommandRefresh.cpp"
