#pragma once
// Painted buttons of the command views. TaskButton: a console task, the function-button chip of
// its colour with the symbol and title on the leading edge, the full width of its column.
// CommandCell: one command of a workspace card, 234 × 50: the chip with the command's symbol, its
// title (10 medium) and its hint (8, muted), two lines each at most. Both read their colours from
// the function button look, so enabled, pressed and disabled match the kit. Main thread only.
#include <QAbstractButton>
#include <QColor>

namespace tq {

class TaskButton : public QAbstractButton {
    Q_OBJECT
  public:
    TaskButton(const QString& title, const QString& symbol, const QColor& color, QWidget* parent = nullptr);
    const QColor& color() const { return color_; }
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    QColor color_;
};

class CommandCell : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int cellWidth = 234;
    static constexpr int cellHeight = 50;
    // The button itself: the cell's top, with air under it.
    static constexpr int buttonHeight = 44;

    CommandCell(const QString& title, const QString& hint, const QString& symbol, const QColor& color,
                QWidget* parent = nullptr);
    const QString& hint() const { return hint_; }
    // Shows another command (the workspace reuses its cells).
    void setCommand(const QString& title, const QString& hint, const QString& symbol, const QColor& color);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString hint_;
    QString symbol_;
    QColor color_;
};

// A star of a palette row or a workspace cell: "star.fill" when on, "star" otherwise.
class StarButton : public QAbstractButton {
    Q_OBJECT
  public:
    StarButton(bool on, const QColor& onColor, QWidget* parent = nullptr);
    bool on() const { return on_; }
    void setOn(bool on, const QColor& onColor);
    const QColor& tint() const;
    QSize sizeHint() const override { return {18, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool on_;
    QColor onColor_;
};

// Two lines at most of `text` in `font` for `width`, the second elided.
QString twoLines(const QString& text, const QFont& font, double width);

} // namespace tq
