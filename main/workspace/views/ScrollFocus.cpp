#include "main/workspace/views/ScrollFocus.hpp"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>

namespace tq {

void holdControlsOnly(QScrollArea* area) {
    area->setFocusPolicy(Qt::NoFocus);
    // The area's own Tab handling scrolls only for a Tab taken inside it: a control reached from
    // outside is brought into view here. A click's focus moves nothing (the press is held: the
    // control must stay under the pointer for its release).
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [area = QPointer<QScrollArea>(area)](QWidget*, QWidget* now) {
                         if (!area || !now || !area->widget() || !area->widget()->isAncestorOf(now)) return;
                         if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
                         area->ensureWidgetVisible(now, 4, 4);
                     });
}

} // namespace tq
