#include "main/workspace/ThemeColors.hpp"

#include "main/workspace/WorkspaceTools.hpp"

namespace tq {

namespace {

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(red, green, blue, 1.0);
}

} // namespace

const QColor& accent() {
    static const QColor colour = rgb(0.44, 0.76, 0.69);
    return colour;
}
const QColor& canvasColor() {
    static const QColor colour = rgb(0.055, 0.075, 0.09);
    return colour;
}
const QColor& textColor() {
    static const QColor colour = rgb(0.87, 0.91, 0.92);
    return colour;
}
const QColor& muted() {
    static const QColor colour = rgb(0.66, 0.68, 0.73);
    return colour;
}
const QColor& lineColor() {
    static const QColor colour = rgb(0.23, 0.29, 0.32);
    return colour;
}
const QColor& selectionNS() {
    static const QColor colour = rgb(0.94, 0.76, 0.47);
    return colour;
}
const QColor& accentNS() {
    static const QColor colour = rgb(0.72, 0.79, 0.86);
    return colour;
}

QColor themePanel(const QString& theme) {
    if (theme == QLatin1String("Graphite")) return rgb(0.12, 0.12, 0.12);
    if (theme == QLatin1String("Midnight")) return rgb(0.075, 0.1, 0.17);
    return rgb(0.1, 0.13, 0.15);
}

QColor themeWorkspace(const QString& theme) {
    if (theme == QLatin1String("Graphite")) return rgb(0.055, 0.055, 0.055);
    if (theme == QLatin1String("Midnight")) return rgb(0.025, 0.04, 0.09);
    return rgb(0.045, 0.06, 0.075);
}

QColor panel() {
    return themePanel(WorkspaceTools::shared().theme());
}
QColor workspaceColor() {
    return themeWorkspace(WorkspaceTools::shared().theme());
}

QColor withOpacity(const QColor& colour, double opacity) {
    QColor result = colour;
    result.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return result;
}

QColor systemColor(SystemColor name) {
    switch (name) {
    case SystemColor::red:
        return QColor(255, 69, 58);
    case SystemColor::orange:
        return QColor(255, 159, 10);
    case SystemColor::yellow:
        return QColor(255, 214, 10);
    case SystemColor::green:
        return QColor(48, 209, 88);
    case SystemColor::mint:
        return QColor(102, 212, 207);
    case SystemColor::teal:
        return QColor(64, 200, 224);
    case SystemColor::cyan:
        return QColor(100, 210, 255);
    case SystemColor::blue:
        return QColor(10, 132, 255);
    case SystemColor::indigo:
        return QColor(94, 92, 230);
    case SystemColor::purple:
        return QColor(191, 90, 242);
    case SystemColor::pink:
        return QColor(255, 55, 95);
    case SystemColor::brown:
        return QColor(172, 142, 104);
    case SystemColor::gray:
        return QColor(152, 152, 157);
    case SystemColor::lightGray:
        return QColor(170, 170, 170);
    case SystemColor::label:
        return QColor(255, 255, 255, 216);
    case SystemColor::secondaryLabel:
        return QColor(235, 235, 245, 153);
    case SystemColor::windowBackground:
        return QColor(30, 30, 30);
    }
    return QColor(152, 152, 157);
}

namespace WorkbenchPalette {

const QColor& files() {
    static const QColor colour = rgb(0.49, 0.68, 0.85);
    return colour;
}
const QColor& edit() {
    static const QColor colour = rgb(0.44, 0.76, 0.69);
    return colour;
}
const QColor& plugins() {
    static const QColor colour = rgb(0.65, 0.62, 0.83);
    return colour;
}
const QColor& analysis() {
    static const QColor colour = rgb(0.82, 0.69, 0.45);
    return colour;
}
const QColor& output() {
    static const QColor colour = rgb(0.56, 0.74, 0.52);
    return colour;
}

QColor category(EffectCategory category) {
    switch (category) {
    case EffectCategory::equalization:
        return files();
    case EffectCategory::dynamics:
        return analysis();
    case EffectCategory::restoration:
        return edit();
    case EffectCategory::modulation:
        return plugins();
    case EffectCategory::space:
        return rgb(0.52, 0.70, 0.76);
    case EffectCategory::stereo:
        return rgb(0.76, 0.57, 0.64);
    case EffectCategory::plugins:
        return plugins();
    }
    return plugins();
}

} // namespace WorkbenchPalette

} // namespace tq
