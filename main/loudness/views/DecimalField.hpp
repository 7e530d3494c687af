#pragma once
// DecimalField: the panel kit's NumberField showing its number with a fixed count of decimals in the
// user's locale. The model's value is not clamped here. Main thread only.
#include "main/workspace/views/NumberField.hpp"

namespace tq {

class DecimalField : public NumberField {
  public:
    DecimalField(int decimals, std::function<double()> read, std::function<void(double)> write,
                 QWidget* parent = nullptr)
        : NumberField(std::move(read), std::move(write), parent) {
        setDecimals(decimals);
    }
};

} // namespace tq
