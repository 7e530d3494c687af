#pragma once
// DefinitionsToggle: the "Show definitions" checkbox bound to the hover-definitions switch.
#include <QCheckBox>

namespace tq {

class HoverDefinitions;

class DefinitionsToggle : public QCheckBox {
    Q_OBJECT
  public:
    // Null settings mean the shared switch.
    explicit DefinitionsToggle(QWidget* parent = nullptr, HoverDefinitions* settings = nullptr);
};

} // namespace tq
