#include "main/workspace/views/StripButton.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tq {

namespace {

constexpr const char* compactProperty = "tqCompactStrip";
constexpr double glyphFrame = 16;
constexpr double glyphSymbol = 13;
constexpr double glyphSpacing = 4;

} // namespace

QFont StripButton::font() const {
    return systemFont(10, QFont::Medium);
}

QMarginsF StripButton::padding() const {
    const double side = compact_ ? 2 : 6;
    return {side, 0, side, 0};
}

ChipLook StripButton::chip(ButtonState state) const {
    ChipLook look;
    look.text = selected_ ? canvasColor() : textColor();
    look.fill = selected_ ? color_ : withOpacity(color_, state.pressed ? 0.27 : 0.09);
    look.stroke = withOpacity(color_, 0.25);
    look.opacity = state.enabled ? 1 : 0.35;
    return look;
}

void setCompactStrip(QWidget* widget, bool compact) {
    widget->setProperty(compactProperty, compact);
}

bool compactStrip(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(compactProperty);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

StripToolButton::StripToolButton(const CommandGlyph& glyph, const QColor& color, QWidget* parent)
    : QToolButton(parent), glyph_(glyph), color_(color) {
    setAccessibleName(glyph_.title);
    // Reached by Tab; a click leaves the focus where the user works.
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setFont(look().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StripToolButton::setGlyph(const CommandGlyph& glyph) {
    glyph_ = glyph;
    setAccessibleName(glyph_.title);
    updateGeometry();
    update();
}

void StripToolButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void StripToolButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
    announceAccessibleState(this);
}

StripButton StripToolButton::look() const {
    return StripButton(color_, selected_, compactStrip(this));
}

QSize StripToolButton::sizeHint() const {
    const StripButton style = look();
    const QMarginsF pad = style.padding();
    double width = glyphFrame;
    if (glyph_.labels && !glyph_.title.isEmpty())
        width += glyphSpacing + QFontMetricsF(style.font()).horizontalAdvance(glyph_.title);
    return QSize(int(std::ceil(width + pad.left() + pad.right())), 28);
}

bool StripToolButton::event(QEvent* event) {
    // The compact flag is inherited: a new parent can change the size.
    if (event->type() == QEvent::ParentChange) updateGeometry();
    return QToolButton::event(event);
}

void StripToolButton::paintEvent(QPaintEvent*) {
    const StripButton style = look();
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown() || (menu() && menu()->isVisible());
    const ChipLook chip = style.chip(state);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(chip.opacity);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, style.cornerRadius(), style.cornerRadius());
    painter.fillPath(shape, chip.fill);
    painter.setPen(QPen(chip.stroke, chip.strokeWidth));
    painter.drawPath(shape);

    const QMarginsF pad = style.padding();
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const bool titled = glyph_.labels && !glyph_.title.isEmpty();
    const double content = glyphFrame + (titled ? glyphSpacing + metrics.horizontalAdvance(glyph_.title) : 0);
    double x = std::max(pad.left(), (width() - content) / 2);
    const double middle = height() / 2.0;
    SymbolTable::paint(
        painter,
        QRectF(x + (glyphFrame - glyphSymbol) / 2, middle - glyphSymbol / 2, glyphSymbol, glyphSymbol),
        glyph_.symbol, chip.text);
    if (titled) {
        x += glyphFrame + glyphSpacing;
        painter.setFont(font);
        painter.setPen(chip.text);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, glyph_.title);
    }
}

} // namespace tq

#include "moc_StripButton.cpp"
