#include "main/rackwindows/EffectEditorSizing.hpp"

#include <algorithm>
#include <cmath>

namespace tq::EffectEditorSizing {

QString displayName(const RackEffect& effect) {
    if (effect.vst3) return QString::fromStdString(effect.vst3->name);
    if (effect.plugin) return QString::fromStdString(effect.plugin->name);
    const std::string_view raw = effect.kind.rawValue();
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString toolName(const RackEffect& effect) {
    const QString id = QString::fromStdString(effect.id.text()).toUpper();
    return displayName(effect) + QStringLiteral(" \u00b7 ") + id.left(6);
}

QSize windowSize(EffectKind kind, std::optional<double> screenWidth) {
    if (kind != EffectKind::parametric) return {820, 800};
    if (!screenWidth || !std::isfinite(*screenWidth)) return {1280, parametricHeight};
    return {int(std::lround(std::clamp(*screenWidth - 60, 850.0, 1280.0))), parametricHeight};
}

QSize minimumSize(EffectKind kind) {
    return kind == EffectKind::parametric ? QSize(850, 520) : QSize(620, 600);
}

} // namespace tq::EffectEditorSizing
