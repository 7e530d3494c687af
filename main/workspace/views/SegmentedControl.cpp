#include "main/workspace/views/SegmentedControl.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

namespace {
constexpr double labelGap = 8;
constexpr double segmentPadding = 10;
} // namespace

SegmentedControl::SegmentedControl(const QString& label, const QStringList& titles, const QColor& tint,
                                   const QStringList& values, QWidget* parent)
    : QWidget(parent), label_(label), titles_(titles), values_(values.isEmpty() ? titles : values),
      tint_(tint) {
    setFixedHeight(controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setFont(systemFont(10));
    setAccessibleName(label.isEmpty() ? titles.join(u'/') : label);
    // A tab list whose segments are its tabs: the chosen one is the value, a press chooses as a click.
    AccessibleControl control;
    control.role = QAccessible::PageTabList;
    control.value = [this] { return titles_.value(current_); };
    control.items = [this] {
        std::vector<AccessibleControl::Item> segments;
        for (int i = 0; i < titles_.size(); ++i)
            segments.push_back(
                {titles_[i], segmentRect(i).toAlignedRect(), i == current_, [this, i] { choose(i); }});
        return segments;
    };
    describeAccessible(this, std::move(control));
}

void SegmentedControl::setCurrent(int index) {
    if (index < 0 || index >= titles_.size() || index == current_) return;
    current_ = index;
    update();
    announceAccessibleValue(this);
}

void SegmentedControl::setCurrentValue(const QString& value) {
    setCurrent(int(values_.indexOf(value)));
}

double SegmentedControl::labelWidth() const {
    if (label_.isEmpty()) return 0;
    return std::ceil(QFontMetricsF(font()).horizontalAdvance(label_)) + labelGap;
}

QRectF SegmentedControl::track() const {
    const double x = labelWidth();
    return QRectF(x, 0.5, std::max(0.0, width() - x - 0.5), height() - 1.0);
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF area = track();
    const double side = titles_.isEmpty() ? 0 : area.width() / double(titles_.size());
    return QRectF(area.left() + side * index, area.top(), side, area.height());
}

QSize SegmentedControl::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(bold);
    double widest = 0;
    for (const QString& title : titles_)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return QSize(int(std::ceil(labelWidth() + titles_.size() * (widest + 2 * segmentPadding))),
                 controlHeight);
}

QSize SegmentedControl::minimumSizeHint() const {
    return sizeHint();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double dim = isEnabled() ? 1.0 : 0.35;
    painter.setOpacity(dim);
    if (!label_.isEmpty()) {
        painter.setFont(font());
        painter.setPen(muted());
        painter.drawText(QRectF(0, 0, labelWidth(), height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
    const QRectF area = track();
    QPainterPath shape;
    shape.addRoundedRect(area, 5, 5);
    painter.fillPath(shape, withOpacity(tint_, 0.08));
    painter.setPen(QPen(withOpacity(tint_, 0.22), 1));
    painter.drawPath(shape);
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF box = segmentRect(i);
        const bool on = i == current_;
        if (on) {
            QPainterPath chosen;
            chosen.addRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
            painter.fillPath(chosen, withOpacity(tint_, 0.3));
        } else if (i > 0 && i - 1 != current_) {
            painter.fillRect(QRectF(box.left() - 0.5, box.top() + 5, 1, box.height() - 10),
                             withOpacity(tint_, 0.22));
        }
        QFont text = font();
        text.setWeight(on ? QFont::DemiBold : QFont::Normal);
        painter.setFont(text);
        painter.setPen(on ? textColor() : withOpacity(textColor(), 0.75));
        const QFontMetricsF metrics(text);
        painter.drawText(box, Qt::AlignCenter,
                         metrics.elidedText(titles_[i], Qt::ElideRight, std::max(0.0, box.width() - 4)));
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(tint_, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}

void SegmentedControl::choose(int index) {
    if (index < 0 || index >= titles_.size()) return;
    const bool moved = index != current_;
    setCurrent(index);
    if (moved) emit chosen(values_.value(index));
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    for (int i = 0; i < titles_.size(); ++i)
        if (segmentRect(i).contains(event->position())) {
            choose(i);
            return;
        }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) return choose(current_ - 1);
    if (event->key() == Qt::Key_Right) return choose(current_ + 1);
    QWidget::keyPressEvent(event);
}

} // namespace tq

#include "moc_SegmentedControl.cpp"
