#include "main/workspace/views/BrandFooters.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QFontMetricsF>
#include <QPainter>

namespace tq {

BrindlewickFooterBrand::BrindlewickFooterBrand(QWidget* parent) : QWidget(parent) {
    setFixedSize(135, 48);
    setAccessibleName(QStringLiteral("Lorvane Brindlewick"));
}

void BrindlewickFooterBrand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont name = systemFont(10, QFont::Bold);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    const QFont credit = systemFont(9);
    const QFontMetricsF nameMetrics(name), creditMetrics(credit);
    const QString title = QStringLiteral("BRINDLEWICK"), by = QStringLiteral("by Lorvane");
    const double textWidth =
        std::max(nameMetrics.horizontalAdvance(title), creditMetrics.horizontalAdvance(by));
    const auto& logo = BrandImages::brindlewick();
    const double logoWidth = logo ? 42 + 8 : 0;
    // The stack is centred in the frame as a whole.
    double x = (width() - logoWidth - textWidth) / 2;
    if (logo) {
        BrandImages::drawFitted(painter, *logo, QRectF(x, (height() - 42) / 2.0, 42, 42));
        x += logoWidth;
    }
    const double textHeight = nameMetrics.height() + 2 + creditMetrics.height();
    const double top = (height() - textHeight) / 2;
    painter.setFont(name);
    painter.setPen(textColor());
    painter.drawText(QPointF(x, top + nameMetrics.ascent()), title);
    painter.setFont(credit);
    painter.setPen(muted());
    painter.drawText(QPointF(x, top + nameMetrics.height() + 2 + creditMetrics.ascent()), by);
}

LorvaneFooterBrand::LorvaneFooterBrand(QWidget* parent) : QWidget(parent) {
    setFixedSize(100, 35);
    setAccessibleName(QStringLiteral("Lorvane"));
}

void LorvaneFooterBrand::paintEvent(QPaintEvent*) {
    const auto& logo = BrandImages::lorvane();
    if (!logo) return;
    // Drawn as a template: the picture's coverage in the text colour.
    QImage tinted(logo->size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter mask(&tinted);
        mask.drawImage(0, 0, *logo);
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mask.fillRect(tinted.rect(), withOpacity(textColor(), 0.88));
    }
    QPainter painter(this);
    BrandImages::drawFitted(painter, tinted, QRectF(5, 0, 90, 35));
}

} // namespace tq

#include "moc_BrandFooters.cpp"
