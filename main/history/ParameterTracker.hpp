#pragma once
// ParameterTracker: records watched setting changes into settings undo steps for one owner. The
// owner keeps the steps; it gives the tracker three functions: `enabled` (may anything be
// recorded now), `latest` (the step now on top of its undo list) and `append` (take a newly
// opened step). A change joins the open step when it happens during the same input event, or
// repeats the step's last setting within one left-button gesture, or (keyboard and scroll wheel)
// less than 0.5 s after the step's last change; otherwise it opens a new step.
//
// watch() connects a published property of a QObject model to the tracker: every later change of
// its value becomes a recorded change whose actions set the old or the new value again. Watches
// hold neither the model nor the tracker alive and end with the tracker.
//
// Main thread only. record() runs on every watched change (every drag step of a slider); it
// allocates only when a new step opens.
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/history/ParameterGroup.hpp"
#endif

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tq {

// The default detail of a watch: every change of the property has the watch's base key.
struct NoWatchDetail {
    template <class Value> QString operator()(const Value&, const Value&) const { return {}; }
};

class ParameterTracker : public QObject {
    Q_OBJECT
  public:
    explicit ParameterTracker(QObject* parent = nullptr);
    ~ParameterTracker() override;

    std::vector<QMetaObject::Connection> subscriptions;
    std::function<bool()> enabled = [] { return true; };
    std::function<std::shared_ptr<ParameterGroup>()> latest = [] { return nullptr; };
    std::function<void(std::shared_ptr<ParameterGroup>)> append = [](std::shared_ptr<ParameterGroup>) {};
    std::shared_ptr<ParameterGroup> activeGroup;
    QSet<QString> observedKeys;

    // Records one change, or ignores it while no input event is being handled, while recording is
    // suppressed, or while the owner does not allow it.
    void record(const QString& key, const QString& label, std::function<void()> undo,
                std::function<void()> redo);

    // Watches the property read by `getter` and written by `setter` on `object`, announced by
    // `signal`. `keyPath` names the property; with the object's identity it forms the watch's base
    // key, and a second watch of the same property of the same object is ignored. `detail(old, new)`
    // completes the key of each change; `afterRestore` runs after every undo or redo of a change.
    template <class Object, class Signal, class Getter, class Setter, class Detail = NoWatchDetail>
    void watch(Object* object, Signal signal, Getter getter, Setter setter, const QString& keyPath,
               const QString& label, Detail detail = {}, std::function<void()> afterRestore = {});

    // A text unique to this object instance for the life of the process (addresses are reused).
    static QString identityText(const QObject* object);
};

template <class Object, class Signal, class Getter, class Setter, class Detail>
void ParameterTracker::watch(Object* object, Signal signal, Getter getter, Setter setter,
                             const QString& keyPath, const QString& label, Detail detail,
                             std::function<void()> afterRestore) {
    static_assert(std::is_base_of_v<QObject, Object>, "watched models are QObjects");
    using Value = std::decay_t<std::invoke_result_t<Getter, const Object*>>;
    const QString baseKey = identityText(object) + QLatin1Char(':') + keyPath;
    if (observedKeys.contains(baseKey)) return;
    observedKeys.insert(baseKey);
    // The box holds the last seen value in a shared, immutable form: the undo and redo actions of a
    // change share it instead of copying it, so a drag step of a large value (a whole rack) costs
    // one copy of the value.
    auto box = std::make_shared<std::shared_ptr<const Value>>(
        std::make_shared<const Value>(std::invoke(getter, static_cast<const Object*>(object))));
    QPointer<Object> weakObject(object);
    QPointer<ParameterTracker> weakTracker(this);
    auto restore = [weakObject, setter, afterRestore](const Value& value) {
        if (Object* target = weakObject.data()) std::invoke(setter, target, value);
        if (afterRestore) afterRestore();
    };
    auto handler = [box, weakObject, weakTracker, getter, baseKey, label, detail, restore] {
        Object* target = weakObject.data();
        if (!target) return;
        auto next = std::make_shared<const Value>(std::invoke(getter, static_cast<const Object*>(target)));
        const std::shared_ptr<const Value> old = std::exchange(*box, next);
        // Exact equality: a NaN never equals anything, so changes to or between NaNs record.
        if (*old == *next) return;
        ParameterTracker* tracker = weakTracker.data();
        if (!tracker) return;
        const QString key = baseKey + detail(*old, *next);
        tracker->record(
            key, label, [restore, old] { restore(*old); }, [restore, next] { restore(*next); });
    };
    subscriptions.push_back(QObject::connect(object, signal, this, handler, Qt::DirectConnection));
}

} // namespace tq
