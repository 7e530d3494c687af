#include "main/app/BrindlewickProductMark.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tq {

namespace {

const QString name = QStringLiteral("Lorvane Brindlewick");
const QString tagline = QStringLiteral("Audio editing · Analysis · Restoration");
constexpr double spacing = 13;
constexpr double lineSpacing = 3;

} // namespace

BrindlewickProductMark::BrindlewickProductMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setAccessibleName(name);
    setAccessibleDescription(tagline);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrindlewickProductMark::sizeHint() const {
    const QFontMetricsF nameMetrics(systemFont(nameSize(size_), QFont::DemiBold)), tagMetrics(systemFont(11));
    const double textWidth =
        std::max(nameMetrics.horizontalAdvance(name), tagMetrics.horizontalAdvance(tagline));
    const double textHeight = nameMetrics.height() + lineSpacing + tagMetrics.height();
    const double logo = BrandImages::brindlewick() ? size_ + spacing : 0;
    return QSize(static_cast<int>(std::ceil(logo + textWidth)),
                 static_cast<int>(std::ceil(std::max(logo ? size_ : 0.0, textHeight))));
}

void BrindlewickProductMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = systemFont(nameSize(size_), QFont::DemiBold), tagFont = systemFont(11);
    const QFontMetricsF nameMetrics(nameFont), tagMetrics(tagFont);
    double x = 0;
    if (const auto& logo = BrandImages::brindlewick()) {
        BrandImages::drawFitted(painter, *logo, QRectF(0, (height() - size_) / 2, size_, size_));
        x = size_ + spacing;
    }
    const double textHeight = nameMetrics.height() + lineSpacing + tagMetrics.height();
    const double top = (height() - textHeight) / 2;
    const QColor foreground = palette().color(QPalette::WindowText);
    painter.setFont(nameFont);
    painter.setPen(foreground);
    painter.drawText(QPointF(x, top + nameMetrics.ascent()), name);
    painter.setFont(tagFont);
    painter.setPen(withOpacity(foreground, 0.6));
    painter.drawText(QPointF(x, top + nameMetrics.height() + lineSpacing + tagMetrics.ascent()), tagline);
}

} // namespace tq

#include "moc_BrindlewickProductMark.cpp"
