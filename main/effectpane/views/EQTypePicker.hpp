#pragma once
// EQTypePicker: the small pop-up that chooses the filter type (0 to 10) of one parametric EQ band
// through a binding its host supplies (the host clamps and stores). It shows no label of its own;
// assistive technology reads "EQ filter type", and each option carries its explanation as hover
// text. refresh() shows the binding's value again without writing. Main thread only.
#include <QComboBox>

#ifndef Q_MOC_RUN
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <array>

namespace tq {

class EQTypePicker : public QComboBox {
    Q_OBJECT
  public:
    explicit EQTypePicker(DoubleBinding value, QWidget* parent = nullptr);

    // The type names by index: the stored order, not alphabetical ("Off" is 6).
    static const std::array<QString, 11>& names();
    // An option's hover text; any index above 10 reads as a low-pass.
    static QString explanation(int index);

    // Shows the bound value (rounded, limited to 0...10).
    void refresh();

  private:
    DoubleBinding value_;
};

// The panel kit's look of a small pop-up (no default grey box).
QString eqPickerStyleSheet();

} // namespace tq
