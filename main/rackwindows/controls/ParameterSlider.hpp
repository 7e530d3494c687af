#pragma once
// ParameterSlider: a horizontal slider on doubles in the panel kit's look: a thin groove in the
// line colour, the part up to the value in the accent, a round knob in the text colour. It runs
// continuously or in whole steps, so a value such as 632.5 Hz on a logarithmic scale is reachable
// (a QSlider's integer positions are not). A press on the groove jumps there and starts a drag;
// arrow keys move by one step (or a hundredth of the range when continuous), PageUp and PageDown
// by a larger one, Home and End to the bounds: the keys are the slider's, never its pane's
// scrolling. moved() reports every position the user chose; setValue() never emits. Assistive
// technology reads it as a slider whose value is the text its panel shows beside it
// (setValueText), and sets it as a drag does. Main thread only.
#include <QWidget>

#include <functional>

namespace tq {

class ParameterSlider : public QWidget {
    Q_OBJECT
  public:
    explicit ParameterSlider(QWidget* parent = nullptr);

    // `step` 0: continuous.
    void setBounds(double lower, double upper, double step);
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    double step() const { return step_; }
    double value() const { return value_; }
    // Shows `value` (clamped to the bounds); emits nothing.
    void setValue(double value);
    // The value a pointer at `x` chooses: limited to the bounds, snapped to the step.
    double valueAt(double x) const;
    // Where the knob's centre lies for `value`.
    double positionOf(double value) const;
    bool dragging() const { return dragging_; }
    // The value as the panel shows it (a field's or label's text), for assistive technology; the
    // position's number without it.
    void setValueText(std::function<QString()> text) { valueText_ = std::move(text); }
    QString valueText() const;

    QSize sizeHint() const override { return {120, 18}; }
    QSize minimumSizeHint() const override { return {40, 18}; }

  signals:
    void moved(double value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    double snapped(double value) const;
    void choose(double value);

    double lower_ = 0;
    double upper_ = 1;
    double step_ = 0;
    double value_ = 0;
    bool dragging_ = false;
    std::function<QString()> valueText_;
};

} // namespace tq
