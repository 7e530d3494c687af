#pragma once
// Empties a layout that an effect panel rebuilds: every item goes, with the widgets it holds and
// those of its nested layouts, deleted at once (the panel is not inside one of their handlers).
#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

namespace tq {

inline void emptyLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        if (QLayout* nested = item->layout()) {
            while (QLayoutItem* inner = nested->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
}

} // namespace tq
