#include "main/workspace/views/BalancedToolbarLayout.hpp"

#include <algorithm>

namespace tq {

BalancedToolbarLayout::~BalancedToolbarLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* BalancedToolbarLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize BalancedToolbarLayout::ideal(int index) const {
    QLayoutItem* item = items_.value(index);
    if (!item || item->isEmpty()) return {0, 0};
    return item->sizeHint();
}

QSize BalancedToolbarLayout::sizeHint() const {
    if (items_.isEmpty()) return {0, 35};
    const QSize left = ideal(0), middle = ideal(1), right = ideal(2);
    const int height = std::max({left.height(), middle.height(), right.height()});
    return {minimumWidth(left.width(), middle.width(), right.width()), height};
}

void BalancedToolbarLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int mid = rect.top() + rect.height() / 2;
    const auto place = [&](int index, int x) {
        if (QLayoutItem* item = items_.value(index)) {
            const QSize size = ideal(index);
            item->setGeometry(QRect(x, mid - size.height() / 2, size.width(), size.height()));
        }
    };
    place(0, rect.left());
    place(1, rect.left() + (rect.width() - ideal(1).width()) / 2);
    place(2, rect.right() + 1 - ideal(2).width());
}

} // namespace tq
