#include "main/commands/views/CommandButtons.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace tq {

namespace {

void paintChip(QPainter& painter, const QRectF& rect, const ChipLook& look, double radius) {
    const double inset = look.strokeWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.fillPath(shape, look.fill);
    painter.setPen(QPen(look.stroke, look.strokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace

QString twoLines(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int cut = first.textLength();
    const QString head = text.left(cut).trimmed();
    const QString rest = text.mid(cut).trimmed();
    if (rest.isEmpty()) return head;
    return head + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

// --- TaskButton --------------------------------------------------------------------------------

TaskButton::TaskButton(const QString& title, const QString& symbol, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), color_(color) {
    setText(title);
    setFont(systemFont(10, QFont::Medium));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TaskButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(7 + 14 + 6 + metrics.horizontalAdvance(text()) + 7)), 25);
}

void TaskButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChipLook look = FunctionButton(color_).chip({isEnabled(), isDown()});
    painter.setOpacity(look.opacity);
    paintChip(painter, QRectF(rect()), look, 3);
    const QRectF icon(7, (height() - 13) / 2.0, 13, 13);
    SymbolTable::paint(painter, icon, symbol_, look.text);
    painter.setPen(look.text);
    painter.setFont(font());
    const QRectF label(icon.right() + 6, 0, width() - icon.right() - 13, height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, label.width()));
}

// --- CommandCell -------------------------------------------------------------------------------

CommandCell::CommandCell(const QString& title, const QString& hint, const QString& symbol,
                         const QColor& color, QWidget* parent)
    : QAbstractButton(parent), hint_(hint), symbol_(symbol), color_(color) {
    setText(title);
    setAccessibleName(title);
    setFont(systemFont(10, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
}

void CommandCell::setCommand(const QString& title, const QString& hint, const QString& symbol,
                             const QColor& color) {
    if (title == text() && hint == hint_ && symbol == symbol_ && color == color_) return;
    setText(title);
    setAccessibleName(title);
    hint_ = hint;
    symbol_ = symbol;
    color_ = color;
    update();
}

QSize CommandCell::sizeHint() const {
    return {cellWidth - 22, buttonHeight};
}

void CommandCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChipLook look = FunctionButton(color_).chip({isEnabled(), isDown()});
    painter.setOpacity(look.opacity);
    paintChip(painter, QRectF(rect()), look, 3);
    // The symbol in a frame 20 wide, then title and hint, top-aligned like the cell.
    const QRectF icon(7, 7, 20, 16);
    SymbolTable::paint(painter, icon, symbol_, look.text);
    const double x = icon.right() + 7;
    const double width = this->width() - x - 7;
    const QFont titleFont = font();
    const QFont hintFont = systemFont(8);
    const QString title = twoLines(text(), titleFont, width);
    const QFontMetricsF titleMetrics(titleFont);
    const double titleHeight = titleMetrics.height() * (title.contains(QLatin1Char('\n')) ? 2 : 1);
    painter.setFont(titleFont);
    painter.setPen(look.text);
    painter.drawText(QRectF(x, 5, width, titleHeight), Qt::AlignLeft | Qt::AlignTop, title);
    painter.setFont(hintFont);
    painter.setPen(muted());
    const double top = 5 + titleHeight + 2;
    painter.drawText(QRectF(x, top, width, height() - top), Qt::AlignLeft | Qt::AlignTop,
                     twoLines(hint_, hintFont, width));
}

// --- StarButton --------------------------------------------------------------------------------

StarButton::StarButton(bool on, const QColor& onColor, QWidget* parent)
    : QAbstractButton(parent), on_(on), onColor_(onColor) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(18, 28);
}

void StarButton::setOn(bool on, const QColor& onColor) {
    if (on == on_ && onColor == onColor_) return;
    on_ = on;
    onColor_ = onColor;
    update();
}

const QColor& StarButton::tint() const {
    return on_ ? onColor_ : muted();
}

void StarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolTable::paint(painter, QRectF(2, (height() - 13) / 2.0, 13, 13),
                       on_ ? QStringLiteral("star.fill") : QStringLiteral("star"), tint());
}

} // namespace tq

#include "moc_CommandButtons.cpp"
