#include "main/workspace/views/PanelHeading.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>

namespace tq {

namespace {

QFont headingFont() {
    QFont font = systemFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

constexpr double padding = 9;
constexpr double spacing = 7;

} // namespace

PanelHeading::PanelHeading(const QString& title, const QString& symbol, const QColor& color, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(symbol), color_(color) {
    setFixedHeight(headingHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(headingFont());
    setAccessibleName(title);
}

void PanelHeading::setTitle(const QString& title) {
    title_ = title;
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize PanelHeading::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(
                     std::ceil(2 * padding + metrics.height() + spacing + metrics.horizontalAdvance(title_))),
                 headingHeight);
}

QSize PanelHeading::minimumSizeHint() const {
    return QSize(static_cast<int>(2 * padding), headingHeight);
}

void PanelHeading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    painter.fillRect(area, withOpacity(color_, 0.085));
    painter.fillRect(QRectF(0, area.height() - 1, area.width(), 1), withOpacity(color_, 0.26));
    const QFontMetricsF metrics(font());
    double x = padding;
    const double side = metrics.height();
    if (SymbolTable::has(symbol_)) {
        SymbolTable::paint(painter, QRectF(x, (area.height() - side) / 2, side, side), symbol_, color_);
        x += side + spacing;
    }
    painter.setFont(font());
    painter.setPen(color_);
    const double width = std::max(0.0, area.width() - padding - x);
    painter.drawText(QRectF(x, 0, width, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(title_, Qt::ElideRight, width));
}

} // namespace tq

#include "moc_PanelHeading.cpp"
