#include "main/workspace/views/ActionButtonStyle.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

namespace tq {

QColor actionRoleColor(ActionRole role) {
    switch (role) {
    case ActionRole::process:
        return QColor::fromRgbF(0.3f, 0.82f, 0.47f);
    case ActionRole::cancel:
        return QColor::fromRgbF(0.98f, 0.39f, 0.36f);
    case ActionRole::undo:
        return QColor::fromRgbF(1.0f, 0.73f, 0.3f);
    case ActionRole::redo:
        return QColor::fromRgbF(0.38f, 0.73f, 1.0f);
    }
    return QColor::fromRgbF(0.3f, 0.82f, 0.47f);
}

QFont ActionButtonStyle::font() const {
    return systemFont(10, QFont::DemiBold);
}

ChipLook ActionButtonStyle::chip(ButtonState state) const {
    const QColor colour = actionRoleColor(role_);
    ChipLook look;
    look.text = state.enabled ? colour : withOpacity(textColor(), 0.48);
    look.fill = withOpacity(colour, !state.enabled ? 0.06 : state.pressed ? 0.36 : 0.18);
    look.stroke = withOpacity(colour, state.enabled ? 0.8 : 0.25);
    return look;
}

} // namespace tq
