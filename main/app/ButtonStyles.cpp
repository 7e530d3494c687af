#include "main/app/ButtonStyles.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/Fonts.hpp"

namespace tq {

QFont StudioButton::font() const {
    return systemFont(11, QFont::Medium);
}

ChipLook StudioButton::chip(ButtonState state) const {
    static const QColor green = QColor::fromRgbF(0.30f, 0.82f, 0.47f);
    ChipLook look;
    if (prominent_) {
        look.text = Qt::white;
        look.fill = withOpacity(green, state.pressed ? 0.65 : 0.85);
        look.stroke = withOpacity(green, 0.8);
    } else {
        look.text = textColor();
        look.fill = withOpacity(Qt::white, state.pressed ? 0.12 : 0.055);
        look.stroke = withOpacity(lineColor(), 0.55);
    }
    // A disabled button reads as unavailable the way the platform dims it. The prominent one also
    // loses its green: dimmed alone it still reads as the default action, ready to press.
    if (!state.enabled) {
        if (prominent_) {
            look.text = muted();
            look.fill = withOpacity(Qt::white, 0.055);
            look.stroke = withOpacity(lineColor(), 0.55);
        }
        look.opacity = 0.5;
    }
    return look;
}

QFont EditorActionButton::font() const {
    return systemFont(10, QFont::Medium);
}

ChipLook EditorActionButton::chip(ButtonState state) const {
    ChipLook look;
    look.text = state.enabled ? textColor() : withOpacity(muted(), 0.4);
    look.fill = state.pressed ? withOpacity(accent(), 0.25) : withOpacity(Qt::white, 0.055);
    look.stroke = withOpacity(lineColor(), state.enabled ? 0.7 : 0.2);
    look.opacity = state.enabled ? 1 : 0.55;
    return look;
}

QFont ExpanderButtonStyle::font() const {
    return systemFont(10, QFont::Medium);
}

QMarginsF ExpanderButtonStyle::padding() const {
    return surface_ ? QMarginsF(4, 2, 4, 2) : QMarginsF(5, 3, 5, 3);
}

QSizeF ExpanderButtonStyle::minimumSize() const {
    return surface_ ? QSizeF(20, 18) : QSizeF();
}

ChipLook ExpanderButtonStyle::chip(ButtonState state) const {
    ChipLook look;
    look.text = surface_ ? QColor(Qt::black) : highlight_;
    look.fill = surface_ ? withOpacity(highlight_, state.pressed ? 0.7 : 0.88) : QColor(Qt::transparent);
    look.stroke = withOpacity(highlight_, 0.55);
    look.strokeWidth = 0.7;
    look.opacity = state.pressed ? 0.8 : 1;
    return look;
}

QFont ToolBackButtonStyle::font() const {
    return systemFont(11, QFont::Bold);
}

ChipLook ToolBackButtonStyle::chip(ButtonState state) const {
    ChipLook look;
    look.text = Qt::black;
    look.fill = withOpacity(systemColor(SystemColor::orange), state.pressed ? 0.7 : 1);
    look.strokeWidth = 0;
    return look;
}

} // namespace tq
