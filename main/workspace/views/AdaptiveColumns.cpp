#include "main/workspace/views/AdaptiveColumns.hpp"

#include <QWidget>

#include <algorithm>

namespace tq {

AdaptiveColumns::AdaptiveColumns(int minimum, int spacing, QWidget* parent)
    : QLayout(parent), minimum_(std::max(1, minimum)), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveColumns::~AdaptiveColumns() {
    for (QLayoutItem* item : items_)
        delete item;
}

int AdaptiveColumns::columnsFor(int width) const {
    return std::max(1, (width + gap_) / (minimum_ + gap_));
}

void AdaptiveColumns::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* AdaptiveColumns::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* AdaptiveColumns::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize AdaptiveColumns::sizeHint() const {
    const int width = std::max(minimum_, std::min(count(), 3) * (minimum_ + gap_) - gap_);
    return {width, heightForWidth(width)};
}

QSize AdaptiveColumns::minimumSize() const {
    return {minimum_, heightForWidth(minimum_)};
}

int AdaptiveColumns::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

void AdaptiveColumns::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int AdaptiveColumns::place(const QRect& rect, bool apply) const {
    const int columns = columnsFor(rect.width());
    const int cell = std::max(1, (rect.width() - (columns - 1) * gap_) / columns);
    int y = rect.y();
    int total = 0;
    for (size_t start = 0; start < items_.size(); start += size_t(columns)) {
        int rowHeight = 0;
        const size_t end = std::min(items_.size(), start + size_t(columns));
        for (size_t i = start; i < end; ++i) {
            QLayoutItem* item = items_[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply)
            for (size_t i = start; i < end; ++i)
                items_[i]->setGeometry(QRect(rect.x() + int(i - start) * (cell + gap_), y, cell, rowHeight));
        y += rowHeight + gap_;
        total += rowHeight + (start > 0 ? gap_ : 0);
    }
    return total;
}

} // namespace tq
