#include "main/workspace/views/ButtonLook.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>

#include <algorithm>

namespace tq {

namespace {

constexpr double symbolGap = 5;

double symbolSide(const QFont& font) {
    return QFontMetricsF(font).height();
}

// The proxy style that draws a push or tool button through its look and leaves everything else
// to Fusion.
class LookStyle : public QProxyStyle {
  public:
    explicit LookStyle(std::shared_ptr<const ButtonLook> look)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), look_(std::move(look)) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_PushButton) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                draw(*painter, option, button->text, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ToolButton) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
                draw(*painter, option, button->text, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_PushButton || type == CT_ToolButton) {
            QString text;
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
                text = button->text;
            if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option))
                text = button->text;
            return look_->sizeFor(text, symbolOf(widget)).toSize();
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

  private:
    static QString symbolOf(const QWidget* widget) {
        return widget ? widget->property("symbol").toString() : QString();
    }

    void draw(QPainter& painter, const QStyleOption* option, const QString& text,
              const QWidget* widget) const {
        ButtonState state;
        state.enabled = option->state & State_Enabled;
        state.pressed = (option->state & State_Sunken) || (option->state & State_On);
        look_->paint(painter, QRectF(option->rect), text, symbolOf(widget), state);
    }

    std::shared_ptr<const ButtonLook> look_;
};

} // namespace

QSizeF ButtonLook::sizeFor(const QString& text, const QString& symbol) const {
    const QFont f = font();
    const QFontMetricsF metrics(f);
    double width = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    if (!symbol.isEmpty()) width += symbolSide(f) + (text.isEmpty() ? 0 : symbolGap);
    const QMarginsF pad = padding();
    QSizeF size(std::ceil(width + pad.left() + pad.right()),
                std::ceil(metrics.height() + pad.top() + pad.bottom()));
    return size.expandedTo(minimumSize());
}

void ButtonLook::paint(QPainter& painter, const QRectF& rect, const QString& text, const QString& symbol,
                       ButtonState state) const {
    const ChipLook look = chip(state);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * look.opacity);
    const double inset = look.strokeWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius(), cornerRadius());
    painter.fillPath(shape, look.fill);
    if (look.strokeWidth > 0 && look.stroke.alpha() > 0) {
        painter.setPen(QPen(look.stroke, look.strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    const QFont f = font();
    painter.setFont(f);
    painter.setPen(look.text);
    const QMarginsF pad = padding();
    const QRectF inner = rect.marginsRemoved(pad);
    const QFontMetricsF metrics(f);
    const double textWidth = text.isEmpty() ? 0 : std::min(metrics.horizontalAdvance(text), inner.width());
    const double side = symbol.isEmpty() ? 0 : symbolSide(f);
    const double contentWidth = textWidth + side + (side > 0 && textWidth > 0 ? symbolGap : 0);
    double x = rect.center().x() - contentWidth / 2;
    if (side > 0) {
        SymbolTable::paint(painter, QRectF(x, rect.center().y() - side / 2, side, side), symbol, look.text);
        x += side + (textWidth > 0 ? symbolGap : 0);
    }
    if (!text.isEmpty())
        painter.drawText(QRectF(x, inner.top(), textWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(text, Qt::ElideRight, textWidth));
    painter.restore();
}

void applyLook(QAbstractButton* button, std::shared_ptr<const ButtonLook> look) {
    button->setFont(look->font());
    auto* style = new LookStyle(std::move(look));
    style->setParent(button);
    button->setStyle(style);
    button->setAttribute(Qt::WA_Hover, false);
    button->updateGeometry();
}

QFont FunctionButton::font() const {
    return systemFont(10, QFont::Medium);
}

ChipLook FunctionButton::chip(ButtonState state) const {
    ChipLook look;
    look.text = state.enabled ? textColor() : withOpacity(muted(), 0.45);
    look.fill = withOpacity(color_, state.pressed ? 0.23 : 0.075);
    look.stroke = withOpacity(color_, state.enabled ? 0.24 : 0.08);
    return look;
}

} // namespace tq
