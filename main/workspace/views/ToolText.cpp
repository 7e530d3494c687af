#include "main/workspace/views/ToolText.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tq {

QLabel* toolLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QFont fittedFont(const QFont& font, const QString& text, double width, double least) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0) return font;
    QFont fitted = font;
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // Pixel sizes are whole numbers: go down one step at a time until it fits or reaches the least.
    const double floorSize = size * least;
    for (double trial = std::floor(size * width / natural); trial >= floorSize - 1e-9; trial -= 1) {
        if (font.pixelSize() > 0)
            fitted.setPixelSize(std::max(1, int(trial)));
        else
            fitted.setPointSizeF(trial);
        if (QFontMetricsF(fitted).horizontalAdvance(text) <= width) return fitted;
    }
    if (font.pixelSize() > 0)
        fitted.setPixelSize(std::max(1, int(std::ceil(floorSize))));
    else
        fitted.setPointSizeF(floorSize);
    return fitted;
}

void drawFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                    const QColor& colour, double least) {
    const QFont fitted = fittedFont(font, text, rect.width(), least);
    painter.save();
    painter.setFont(fitted);
    painter.setPen(colour);
    const QString shown = QFontMetricsF(fitted).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter.restore();
}

FittedLabel::FittedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize FittedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
}

QSize FittedLabel::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void FittedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawFittedText(painter, QRectF(rect()), text_, font(), colour_);
}

} // namespace tq

#include "moc_ToolText.cpp"
