#pragma once
// The shell's button styles, shared by panels of many subsystems: the main window's default
// StudioButton, EditorActionButton, ExpanderButtonStyle and ToolBackButtonStyle. Each is a
// ButtonLook: apply it with applyLook(button, std::make_shared<StudioButton>(false)).
#include "main/workspace/views/ButtonLook.hpp"

namespace tq {

class StudioButton : public ButtonLook {
  public:
    explicit StudioButton(bool prominent = false) : prominent_(prominent) {}
    QFont font() const override;
    QMarginsF padding() const override { return {11, 7, 11, 7}; }
    double cornerRadius() const override { return 7; }
    ChipLook chip(ButtonState state) const override;

  private:
    bool prominent_;
};

class EditorActionButton : public ButtonLook {
  public:
    QFont font() const override;
    QMarginsF padding() const override { return {8, 0, 8, 0}; }
    QSizeF minimumSize() const override { return {28, 28}; }
    double cornerRadius() const override { return 5; }
    ChipLook chip(ButtonState state) const override;
};

class ExpanderButtonStyle : public ButtonLook {
  public:
    ExpanderButtonStyle(bool surface, QColor highlight) : surface_(surface), highlight_(highlight) {}
    QFont font() const override;
    QMarginsF padding() const override;
    QSizeF minimumSize() const override;
    double cornerRadius() const override { return 3; }
    ChipLook chip(ButtonState state) const override;

  private:
    bool surface_;
    QColor highlight_;
};

class ToolBackButtonStyle : public ButtonLook {
  public:
    QFont font() const override;
    QMarginsF padding() const override { return {9, 5, 9, 5}; }
    double cornerRadius() const override { return 4; }
    ChipLook chip(ButtonState state) const override;
};

} // namespace tq
