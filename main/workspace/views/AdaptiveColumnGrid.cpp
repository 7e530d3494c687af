#include "main/workspace/views/AdaptiveColumnGrid.hpp"

#include <QWidget>

#include <algorithm>

namespace tq {

AdaptiveColumnGrid::AdaptiveColumnGrid(int minimumColumn, int spacing, QWidget* parent)
    : QLayout(parent), minimumColumn_(std::max(1, minimumColumn)), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveColumnGrid::~AdaptiveColumnGrid() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

int AdaptiveColumnGrid::columns(int width) const {
    return std::max(1, (width + gap_) / (minimumColumn_ + gap_));
}

void AdaptiveColumnGrid::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AdaptiveColumnGrid::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveColumnGrid::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveColumnGrid::sizeHint() const {
    return QSize(minimumColumn_, heightForWidth(minimumColumn_));
}

QSize AdaptiveColumnGrid::minimumSize() const {
    // The height comes from heightForWidth at the width given; one column is the least width.
    return QSize(minimumColumn_, 0);
}

int AdaptiveColumnGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveColumnGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveColumnGrid::arrange(const QRect& rect, bool apply) const {
    const int count = columns(rect.width());
    const int column = std::max(1, (rect.width() - gap_ * (count - 1)) / count);
    int y = rect.y();
    int total = 0;
    for (int start = 0; start < items_.size(); start += count) {
        int rowHeight = 0;
        for (int index = start; index < std::min<int>(start + count, int(items_.size())); ++index) {
            QLayoutItem* item = items_[index];
            const int h =
                item->hasHeightForWidth() ? item->heightForWidth(column) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        for (int index = start; index < std::min<int>(start + count, int(items_.size())); ++index) {
            if (!apply) break;
            const int x = rect.x() + (index - start) * (column + gap_);
            items_[index]->setGeometry(QRect(x, y, column, rowHeight));
        }
        y += rowHeight + gap_;
        total += rowHeight + (start + count < items_.size() ? gap_ : 0);
    }
    return total;
}

} // namespace tq
