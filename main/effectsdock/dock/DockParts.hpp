#pragma once
// The small pieces the effects dock and its pages are made of: a band that fills itself with a
// colour, a hairline divider, a button that draws one tinted symbol, a number field that commits
// through its model's clamp, and the helpers that make labels and panel-kit buttons. Each widget
// updates in place: setting what it already shows repaints nothing. Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <functional>

namespace tq {

// A widget that fills itself with one colour, optionally with a rounded, bordered outline.
class FilledBand : public QWidget {
  public:
    explicit FilledBand(const QColor& fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {}
    void setFill(const QColor& fill);
    void setBorder(const QColor& border) { border_ = border; }
    void setRadius(double radius) { radius_ = radius; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    QColor border_;
    double radius_ = 0;
};

// A one-point line in a colour (the dock's dividers).
QWidget* hairline(const QColor& colour, QWidget* parent = nullptr);

// A button drawing one symbol of the symbol table, tinted; dimmed to 35 % when disabled.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
  public:
    SymbolButton(const QString& symbol, const QColor& tint, int side, QWidget* parent = nullptr);
    void setTint(const QColor& tint);
    const QColor& tint() const { return tint_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    QColor tint_;
    int side_;
};

// A number field of a model value: shows it with `decimals` fraction digits in the user's locale
// (the shortest form when negative) and commits on Return or when focus leaves, handing the
// typed number (NaN for text that is none) to `write`, whose clamp decides; then it shows the
// model's value again. Text that still reads as the model's value commits nothing. While the
// field has focus a model change does not overwrite the typing.
class ClampedField : public QLineEdit {
    Q_OBJECT
  public:
    ClampedField(std::function<double()> read, std::function<void(double)> write, int decimals,
                 QWidget* parent = nullptr);
    void refresh();
    void commit();

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The model's value as the field shows it.
    QString shown() const;

    std::function<double()> read_;
    std::function<void(double)> write_;
    int decimals_;
};

// A horizontal slider over minimum ... maximum in steps (`step` 0: 10000 even steps). It reports
// only the user's moves; setRange/setValue from the model stay silent.
class StepSlider : public QSlider {
    Q_OBJECT
  public:
    StepSlider(double minimum, double maximum, double step, QWidget* parent = nullptr);
    void setBounds(double minimum, double maximum);
    void setNumber(double value);
    double number() const;
    double maximumNumber() const { return maximum_; }

  signals:
    void moved(double value);

  private:
    int position(double value) const;
    double minimum_;
    double maximum_;
    double step_;
    bool quiet_ = false;
};

// A label in the system font at `size` and `weight`, in `colour`.
QLabel* dockLabel(const QString& text, double size, const QColor& colour, QFont::Weight weight = QFont::Normal,
                  QWidget* parent = nullptr);
// The same, wrapping.
QLabel* dockNote(const QString& text, double size, const QColor& colour, QWidget* parent = nullptr);
// A push button with the panel kit's function look in `colour`; full width when asked.
QPushButton* functionButton(const QString& text, const QColor& colour, bool fullWidth = false,
                            QWidget* parent = nullptr);
// Sets a label's text only when it differs (no repaint otherwise).
void setTextIfChanged(QLabel* label, const QString& text);
void setEnabledIfChanged(QWidget* widget, bool enabled);
void setVisibleIfChanged(QWidget* widget, bool visible);

} // namespace tq
