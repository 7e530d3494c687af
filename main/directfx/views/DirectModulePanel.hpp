#pragma once
// DirectModulePanel: one direct module in the dock: a header in the family tint (the kind's symbol,
// its name and ON or BYPASSED), then one tinted box per parameter group. The parametric EQ shows
// its band count (a "Bands" field and a 1...20 stepper) and one box per band; the other kinds lay
// their groups out in grids of 100-wide columns. DirectParameterControl picks the control of one
// parameter by its key: the EQ type picker, a "Peak"/"RMS" or slope picker, an 85-wide switch, or
// a knob (34 for the kind's main parameters, else 28).
//
// Every control reads the model's value on every refresh and writes through the model's
// setParameter (which clamps, rounds, records the settings step and drops the preview); the
// panel holds no copy of the module's values. refresh() shows the model again in place, so a
// drag or a typed value keeps every widget and the focus. Main thread only.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/directfx/DirectControls.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace tq {

class DirectEffectsModel;
class WorkspacePreferences;

// The symbol of a kind's panel header.
QString directModuleSymbol(EffectKind kind);

// The control-chosing rule, apart from any widget.
enum class DirectControlType { eqType, detector, slope, toggle, knob };
DirectControlType directControlType(EffectKind kind, const std::string& key);

class DirectParameterControl : public QWidget {
    Q_OBJECT
  public:
    DirectParameterControl(EffectKind kind, const EffectParameter& parameter, DoubleBinding value,
                           QColor tint, QWidget* parent = nullptr);
    DirectControlType type() const { return type_; }
    const EffectParameter& parameter() const { return parameter_; }
    void refresh();
    // The widget that edits: the knob, picker or switch.
    QWidget* editor() const { return editor_; }

  private:
    DirectControlType type_;
    EffectParameter parameter_;
    DoubleBinding value_;
    QWidget* editor_ = nullptr;
    std::function<void()> refresh_;
};

// The band-count stepper: an up and a down half; each press moves the binding by one within 1...20.
class DirectBandStepper : public QWidget {
    Q_OBJECT
  public:
    DirectBandStepper(DoubleBinding value, QColor tint, QWidget* parent = nullptr);
    void step(int by);
    QSize sizeHint() const override { return {18, 24}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    DoubleBinding value_;
    QColor tint_;
};

class DirectModulePanel : public QWidget {
    Q_OBJECT
  public:
    DirectModulePanel(const RackEffect& effect, DirectEffectsModel& model, const Uuid& file, QColor tint,
                      WorkspacePreferences& layout, std::vector<QColor> bandColors,
                      QWidget* parent = nullptr);

    const RackEffect& effect() const { return effect_; }
    DoubleBinding binding(const EffectParameter& parameter) const;
    int columns(const DirectParameterGroup& group) const;
    // Shows the model's module again: header state and every control.
    void refresh();
    const std::vector<DirectParameterControl*>& controls() const { return controls_; }
    // The group boxes, in order, and their titles as drawn.
    const std::vector<QWidget*>& groupBoxes() const { return boxes_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DirectParameterControl* control(const EffectParameter& parameter, int index, QWidget* parent);
    QWidget* groupBox(const DirectParameterGroup& group);

    RackEffect effect_;
    DirectEffectsModel& model_;
    Uuid file_;
    QColor tint_;
    WorkspacePreferences& layout_;
    std::vector<QColor> bandColors_;
    QLabel* state_ = nullptr;
    std::vector<DirectParameterControl*> controls_;
    std::vector<QWidget*> boxes_;
    std::vector<std::function<void()>> refreshers_;
};

} // namespace tq
