#pragma once
// DirectKnobView: the rotary knob of one continuous direct-module parameter. A dial drawn from
// DirectKnob::fraction (a faint full track, the value arc from the 7:30 position clockwise and a
// pointer), the title, a value field and the unit, 78 wide in the 9-point system font. A vertical
// drag works from the position at its start (160 points cover the range), a double-click writes
// the default unchanged, and assistive technology reads "%.2f unit" and steps a hundredth of the
// travel. The field shows the user's locale with the parameter's digits and commits on Return or
// focus-out; text that is no number writes nothing. The value lives behind the binding: refresh()
// reads it again. Main thread only.
#ifndef Q_MOC_RUN
#include "main/audio/model/EffectParameter.hpp"
#include "main/directfx/DirectControls.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <QColor>
#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace tq {

// Digits the value field shows: 0 for whole numbers and for "Hz" from a lower bound of 1 up, else 2.
int directKnobDigits(const EffectParameter& parameter);
// The value field's text of a value in the current locale.
QString directKnobText(const EffectParameter& parameter, double value);
// What assistive technology reads: "%.2f %@" of the value and the unit.
QString directKnobAccessibleValue(const EffectParameter& parameter, double value);

// Geometry of the dial in a square of side `diameter`: the value arc's sweep in degrees (clockwise
// from the 7:30 position) and the pointer's angle (degrees clockwise from straight up).
struct DirectDialGeometry {
    double sweep = 0;
    double pointer = 0;
    static DirectDialGeometry at(double fraction);
};

class DirectKnobDial : public QWidget {
    Q_OBJECT
  public:
    DirectKnobDial(const EffectParameter& parameter, DoubleBinding value, QColor tint, double diameter,
                   QWidget* parent = nullptr);

    double fraction() const;
    const EffectParameter& parameter() const { return parameter_; }
    double value() const { return value_(); }
    // The accessibility steps: a hundredth of the travel up or down, normalised.
    void increment();
    void decrement();
    const DirectKnobGesture& drag() const { return drag_; }
    // Repaints when the bound value has moved since the last paint.
    void refresh();

    QSize sizeHint() const override;

  signals:
    void written();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void write(double value);

    EffectParameter parameter_;
    DoubleBinding value_;
    QColor tint_;
    double diameter_;
    DirectKnobGesture drag_;
    std::optional<QPointF> press_;
    double painted_ = -1;
};

// The knob's value field: fixed digits in the user's locale, committed on Return or focus-out.
class DirectKnobField : public QLineEdit {
    Q_OBJECT
  public:
    DirectKnobField(const EffectParameter& parameter, DoubleBinding value, QWidget* parent = nullptr);
    void refresh();
    void commit();

  protected:
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    EffectParameter parameter_;
    DoubleBinding value_;
};

class DirectKnobView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int knobWidth = 78;

    DirectKnobView(const EffectParameter& parameter, DoubleBinding value, QColor tint, double diameter,
                   QWidget* parent = nullptr);

    DirectKnobDial* dial() const { return dial_; }
    DirectKnobField* field() const { return field_; }
    // Shows the bound value again (the field keeps what the user is typing).
    void refresh();

  private:
    DirectKnobDial* dial_;
    DirectKnobField* field_;
};

} // namespace tq
