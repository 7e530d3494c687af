#pragma once
// ButtonLook: the design's button styles (function buttons, studio buttons, editor actions, ...)
// as one description per style: font, padding, minimum size, corner radius and the colours of
// text, fill and outline for a given state. applyLook() gives a QPushButton or QToolButton such a
// look through a small proxy style of its own, so a style changes only the look, never the
// action. A button's "symbol" property (a symbol-table name) is drawn before its text in the text
// colour. Main thread only.
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>

class QAbstractButton;
class QPainter;
class QRectF;

namespace tq {

struct ButtonState {
    bool enabled = true;
    bool pressed = false;
};

// What one state of a style draws.
struct ChipLook {
    QColor text;
    QColor fill;
    QColor stroke;
    double strokeWidth = 1;
    double opacity = 1; // of the whole button
};

class ButtonLook {
  public:
    virtual ~ButtonLook() = default;

    virtual QFont font() const = 0;
    virtual QMarginsF padding() const = 0;
    virtual QSizeF minimumSize() const { return {}; }
    virtual double cornerRadius() const = 0;
    virtual ChipLook chip(ButtonState state) const = 0;

    // The size of a button with this label (and symbol, when given).
    QSizeF sizeFor(const QString& text, const QString& symbol = {}) const;
    void paint(QPainter& painter, const QRectF& rect, const QString& text, const QString& symbol,
               ButtonState state) const;
};

// Gives the button this look (its font too); the look is kept alive by the button.
void applyLook(QAbstractButton* button, std::shared_ptr<const ButtonLook> look);

// The function button of panels: a small bordered push button in the panel's tint.
class FunctionButton : public ButtonLook {
  public:
    explicit FunctionButton(QColor color) : color_(color) {}
    QFont font() const override;
    QMarginsF padding() const override { return {7, 0, 7, 0}; }
    QSizeF minimumSize() const override { return {0, 23}; }
    double cornerRadius() const override { return 3; }
    ChipLook chip(ButtonState state) const override;

  private:
    QColor color_;
};

} // namespace tq
