#pragma once
// The building blocks of every command strip. CommandGlyph is a command's symbol (in a frame 16
// wide) with its title beside it when titles are shown; the title is always the accessible name.
// StripButton is the strip's button look: label 10 medium, 6 points each side (2 in a compact
// strip), 28 high, radius 4; selected, a solid tint with a canvas-coloured label; otherwise 0.09
// of the tint (0.27 pressed), an outline at 0.25, and the whole button at 0.35 when disabled.
// StripToolButton is a tool button that draws itself with both; a menu attached to it opens on
// click without an indicator. The compact flag is inherited: a host sets it with
// setCompactStrip() on itself or any container. Main thread only.
#include "main/workspace/views/ButtonLook.hpp"

#include <QToolButton>

namespace tq {

struct CommandGlyph {
    QString title;
    QString symbol;
    bool labels = false;
};

class StripButton : public ButtonLook {
  public:
    StripButton(QColor color, bool selected, bool compact)
        : color_(color), selected_(selected), compact_(compact) {}
    QFont font() const override;
    QMarginsF padding() const override;
    QSizeF minimumSize() const override { return {0, 28}; }
    double cornerRadius() const override { return 4; }
    ChipLook chip(ButtonState state) const override;

  private:
    QColor color_;
    bool selected_;
    bool compact_;
};

// The compact-strip flag of a widget: its own or the nearest container's that has one.
void setCompactStrip(QWidget* widget, bool compact);
bool compactStrip(const QWidget* widget);

class StripToolButton : public QToolButton {
    Q_OBJECT
  public:
    StripToolButton(const CommandGlyph& glyph, const QColor& color, QWidget* parent = nullptr);

    const CommandGlyph& glyph() const { return glyph_; }
    void setGlyph(const CommandGlyph& glyph);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    // Hover text (the help of the command).
    void setHelp(const QString& help) { setToolTip(help); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    StripButton look() const;

    CommandGlyph glyph_;
    QColor color_;
    bool selected_ = false;
};

} // namespace tq
