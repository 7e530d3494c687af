#include "main/workspace/views/PanelCheckBox.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

namespace {
constexpr int gap = 6;
}

PanelCheckBox::PanelCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setAccessibleName(text);
}

QSize PanelCheckBox::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double label = text().isEmpty() ? 0 : gap + metrics.horizontalAdvance(text());
    return QSize(int(std::ceil(boxSide + label)) + 1,
                 int(std::ceil(std::max<double>(boxSide + 2, metrics.height()))));
}

QSize PanelCheckBox::minimumSizeHint() const {
    return sizeHint();
}

void PanelCheckBox::setLabelColor(const QColor& colour) {
    labelColor_ = colour;
    update();
}

bool PanelCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void PanelCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF box(0.5, (height() - boxSide) / 2.0 + 0.5, boxSide - 1, boxSide - 1);
    const bool on = isChecked();
    painter.setPen(QPen(on ? accent() : lineColor(), 1));
    painter.setBrush(on ? accent() : (isDown() ? withOpacity(textColor(), 0.12) : canvasColor()));
    painter.drawRoundedRect(box, 3, 3);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 5.6, box.bottom() - 3.2);
        tick.lineTo(box.right() - 2.8, box.top() + 3.2);
        painter.setPen(QPen(canvasColor(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    if (!text().isEmpty()) {
        painter.setPen(labelColor_.value_or(textColor()));
        painter.setFont(font());
        const QRectF label(boxSide + gap, 0, width() - boxSide - gap, height());
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(accent(), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 4, 4);
    }
}

} // namespace tq

#include "moc_PanelCheckBox.cpp"
