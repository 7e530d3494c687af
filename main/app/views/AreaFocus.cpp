#include "main/app/views/AreaFocus.hpp"

#include "main/workspace/views/FocusRing.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace tq {

namespace {

bool canTakeAreaFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

AreaFocus::AreaFocus(QWidget* scope, std::function<QList<QWidget*>()> areas)
    : QObject(scope), window_(scope), areas_(std::move(areas)) {
    for (const bool forward : {true, false}) {
        auto* key = new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), scope);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, forward] { move(forward); });
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { remember(now); });
}

int AreaFocus::areaOf(const QWidget* widget, const QList<QWidget*>& areas) const {
    for (int i = 0; i < areas.size(); ++i)
        if (areas[i] && widget && (areas[i] == widget || areas[i]->isAncestorOf(widget))) return i;
    return -1;
}

void AreaFocus::remember(QWidget* now) {
    if (!now || !window_ || !window_->isAncestorOf(now)) return;
    const QList<QWidget*> areas = areas_();
    const int area = areaOf(now, areas);
    if (area < 0) return;
    last_[areas[area]] = now;
    lastArea_ = area;
}

QWidget* AreaFocus::move(bool forward) {
    const QList<QWidget*> areas = areas_();
    if (areas.isEmpty()) return nullptr;
    int from = areaOf(QApplication::focusWidget(), areas);
    if (from < 0) from = lastArea_ >= 0 && lastArea_ < areas.size() ? lastArea_ : (forward ? -1 : 0);
    for (int step = 1; step <= areas.size(); ++step) {
        const int index = ((from + (forward ? step : -step)) % int(areas.size()) + int(areas.size())) % int(areas.size());
        QWidget* area = areas[index];
        if (!area || !area->isVisible()) continue;
        QWidget* target = nullptr;
        if (auto found = last_.find(area); found != last_.end() && canTakeAreaFocus(found->second) &&
                                           area->isAncestorOf(found->second))
            target = found->second;
        if (target) {
            target->setFocus(Qt::ShortcutFocusReason);
        } else {
            // Its first control, as a tool that opens takes it.
            target = focusFirstControl(area);
            if (!target) continue;
            target->setFocus(Qt::ShortcutFocusReason);
        }
        return target;
    }
    return nullptr;
}

} // namespace tq
