#include "main/workspace/views/SegmentedPicker.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tq {

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& choices, QWidget* parent)
    : QWidget(parent), choices_(choices) {
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A tab list whose segments are its tabs: the chosen one is the value, a press chooses as a click.
    AccessibleControl control;
    control.role = QAccessible::PageTabList;
    control.value = [this] { return choices_.value(current_); };
    control.items = [this] {
        std::vector<AccessibleControl::Item> segments;
        for (int i = 0; i < choices_.size(); ++i)
            segments.push_back(
                {choices_[i], segmentRect(i).toAlignedRect(), i == current_, [this, i] { choose(i); }});
        return segments;
    };
    describeAccessible(this, std::move(control));
}

void SegmentedPicker::setCurrent(int index) {
    if (index < -1 || index >= choices_.size()) index = -1;
    if (index == current_) return;
    current_ = index;
    update();
    announceAccessibleValue(this);
}

QRectF SegmentedPicker::segmentRect(int index) const {
    const double count = std::max<qsizetype>(1, choices_.size());
    const double width = (this->width() - 1.0) / count;
    return QRectF(0.5 + index * width, 0.5, width, height() - 1.0);
}

QSize SegmentedPicker::sizeHint() const {
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (const QString& choice : choices_)
        widest = std::max(widest, metrics.horizontalAdvance(choice));
    const double width = (widest + 2 * segmentPadding) * std::max<qsizetype>(1, choices_.size());
    return QSize(int(std::ceil(width)) + 1, pickerHeight);
}

QSize SegmentedPicker::minimumSizeHint() const {
    return sizeHint();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(lineColor(), 1));
    painter.setBrush(canvasColor());
    painter.drawRoundedRect(frame, 5, 5);
    for (int index = 0; index < choices_.size(); ++index) {
        const QRectF segment = segmentRect(index);
        const bool on = index == current_;
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent());
            painter.drawRoundedRect(segment.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        } else if (index > 0 && index - 1 != current_) {
            painter.setPen(QPen(withOpacity(lineColor(), 0.8), 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 5),
                             QPointF(segment.left(), segment.bottom() - 5));
        }
        painter.setPen(on ? canvasColor() : textColor());
        painter.setFont(font());
        const QString shown =
            QFontMetricsF(font()).elidedText(choices_[index], Qt::ElideRight, segment.width() - 4);
        painter.drawText(segment, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 5, 5);
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int index = 0; index < choices_.size(); ++index)
        if (segmentRect(index).contains(event->position())) {
            choose(index);
            return;
        }
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (choices_.isEmpty()) return QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Left)
        choose(std::max(0, current_ - 1));
    else if (event->key() == Qt::Key_Right)
        choose(std::min(int(choices_.size()) - 1, current_ + 1));
    else
        QWidget::keyPressEvent(event);
}

void SegmentedPicker::choose(int index) {
    setCurrent(index);
    emit chosen(index);
}

} // namespace tq

#include "moc_SegmentedPicker.cpp"
