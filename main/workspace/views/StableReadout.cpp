#include "main/workspace/views/StableReadout.hpp"

#include "main/workspace/views/ToolText.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tq {

StableReadout::StableReadout(const QString& text, int width, Qt::Alignment alignment, const QFont& font,
                             const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), alignment_(alignment), colour_(colour) {
    // The caller's font keeps its digits of one width (monospacedDigitFont).
    setFont(font);
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void StableReadout::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    update();
}

void StableReadout::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

QFont StableReadout::shownFont() const {
    return fittedFont(font(), text_, width(), leastScale);
}

QSize StableReadout::sizeHint() const {
    return QSize(width(), int(std::ceil(QFontMetricsF(font()).height())));
}

QSize StableReadout::minimumSizeHint() const {
    return sizeHint();
}

void StableReadout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont shown = shownFont();
    painter.setFont(shown);
    painter.setPen(colour_);
    const QString line = QFontMetricsF(shown).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(QRectF(rect()), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, line);
}

StableReadout* stableReadout(const QString& text, int width, Qt::Alignment alignment, const QFont& font,
                             const QColor& colour, QWidget* parent) {
    return new StableReadout(text, width, alignment, font, colour, parent);
}

} // namespace tq

#include "moc_StableReadout.cpp"
