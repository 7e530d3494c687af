#pragma once
// DetachedParameter: the control of one parameter of one built-in rack effect: a title row with the
// unit, then a slider and a numeric field; for the filter slope a three-way picker instead. Every
// read and write goes through the rack parameter binding, so a change made here is clamped and
// rounded as the binding does, shown in every other rack view and heard in the live rack at once;
// when the slot has left the rack the control shows the parameter's default and writes nothing.
//
// The slider is logarithmic (log10) for a unit of exactly "Hz" whose range starts above 0, else
// linear; whole-number parameters move in steps of 1. The field shows the value in the user's
// locale with 0 fraction digits for whole numbers and for "Hz" ranges starting at 1 or more, else
// 2, and commits on Return or when it loses focus; text that is no number changes nothing.
//
// The control keeps no value of its own: on each change of RackViewUpdates it reads the slot
// again and updates its widgets in place (never rebuilding them), and a field being typed in keeps
// its text and focus. Main thread only.
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectParameter.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <QLocale>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tq {

class ParameterSlider;
class RackViewUpdates;
class Studio;

class DetachedParameter : public QWidget {
    Q_OBJECT
  public:
    DetachedParameter(Studio& studio, const Uuid& id, EffectParameter parameter, RackViewUpdates& updates,
                      QWidget* parent = nullptr);
    ~DetachedParameter() override;

    // The field's width in points.
    static constexpr int fieldWidth = 60;
    // The picker's option texts; option i writes the value i.
    static const std::array<QString, 3>& slopeNames();

    // Mappings between a value and the slider, and the field's text.
    static bool logarithmic(const EffectParameter& parameter);
    static double sliderPosition(const EffectParameter& parameter, double value);
    static double valueAt(const EffectParameter& parameter, double position);
    static int digits(const EffectParameter& parameter);
    static QString format(const EffectParameter& parameter, double value, const QLocale& locale = QLocale());
    // None for text that is no number in `locale`.
    static std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());

    const EffectParameter& parameter() const { return parameter_; }
    const Uuid& slot() const { return id_; }
    // The binding every read and write goes through.
    const DoubleBinding& value() const { return value_; }

    // The widgets (null where the parameter has none: slope shows the picker alone).
    ParameterSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }
    QComboBox* picker() const { return picker_; }

    // Reads the slot again and updates the widgets in place.
    void refresh();
    // Shows another title (an EQ band's number changes as the bands are reordered by frequency).
    void setTitle(const QString& title);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void commitField();

    Uuid id_;
    EffectParameter parameter_;
    DoubleBinding value_;
    ParameterSlider* slider_ = nullptr;
    QLineEdit* field_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* title_ = nullptr;
};

} // namespace tq
