#pragma once
// ActionRole and ActionButtonStyle: the role-tinted action buttons of every panel (process green,
// cancel red, undo orange, redo blue): label 10 semibold, 8 points each side, at least 28 high,
// radius 5; fill 0.18 of the role colour (0.36 pressed), outline 0.8; disabled, the dimmed text
// colour with a 0.06 fill and 0.25 outline whatever the role. Apply with applyLook().
#include "main/workspace/views/ButtonLook.hpp"

namespace tq {

enum class ActionRole { process, cancel, undo, redo };

QColor actionRoleColor(ActionRole role);

class ActionButtonStyle : public ButtonLook {
  public:
    explicit ActionButtonStyle(ActionRole role) : role_(role) {}
    QFont font() const override;
    QMarginsF padding() const override { return {8, 0, 8, 0}; }
    QSizeF minimumSize() const override { return {0, 28}; }
    double cornerRadius() const override { return 5; }
    ChipLook chip(ButtonState state) const override;

  private:
    ActionRole role_;
};

} // namespace tq
