#pragma once
// DefinitionsToggle: the "Show definitions" checkbox bound to the hover-definitions switch.
#include "main/workspace/views/PanelCheckBox.hpp"

namespace tq {

class HoverDefinitions;

class DefinitionsToggle : public PanelCheckBox {
    Q_OBJECT
  public:
    // Null settings mean the shared switch.
    explicit DefinitionsToggle(QWidget* parent = nullptr, HoverDefinitions* settings = nullptr);
};

} // namespace tq
