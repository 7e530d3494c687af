#include "main/history/ParameterTracker.hpp"

#include "main/history/ParameterUndoContext.hpp"

#include <QVariant>

#include <atomic>

namespace tq {

ParameterTracker::ParameterTracker(QObject* parent) : QObject(parent) {}

ParameterTracker::~ParameterTracker() {
    for (const QMetaObject::Connection& connection : subscriptions)
        QObject::disconnect(connection);
}

void ParameterTracker::record(const QString& key, const QString& label, std::function<void()> undo,
                              std::function<void()> redo) {
    if (!ParameterUndoContext::active || ParameterUndoContext::depth != 0) return;
    if (enabled && !enabled()) return;
    ParameterChange change{key, std::move(undo), std::move(redo)};
    std::shared_ptr<ParameterGroup> top = latest ? latest() : nullptr;
    if (activeGroup && top == activeGroup) {
        ParameterGroup& group = *activeGroup;
        if (group.event == ParameterUndoContext::event) {
            group.add(std::move(change));
            return;
        }
        if (group.lastKey == key) {
            const std::optional<Uuid>& gesture = ParameterUndoContext::gesture;
            if (!gesture) {
                if (!group.gesture &&
                    ParameterUndoContext::now() - group.lastTime < std::chrono::milliseconds(500)) {
                    group.add(std::move(change));
                    return;
                }
            } else if (group.gesture == gesture) {
                group.add(std::move(change));
                return;
            }
        }
    }
    auto group = std::make_shared<ParameterGroup>(label);
    group->event = ParameterUndoContext::event;
    group->gesture = ParameterUndoContext::gesture;
    group->add(std::move(change));
    activeGroup = group;
    if (append) append(group);
}

QString ParameterTracker::identityText(const QObject* object) {
    static std::atomic<qulonglong> next{1};
    static const char* const property = "tq.watchIdentity";
    QVariant stored = object->property(property);
    if (!stored.isValid()) {
        stored = QVariant::fromValue(next.fetch_add(1));
        const_cast<QObject*>(object)->setProperty(property, stored);
    }
    return QStringLiteral("object%1").arg(stored.toULongLong());
}

} // namespace tq

#include "moc_ParameterTracker.cpp"
