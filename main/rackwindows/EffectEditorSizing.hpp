#pragma once
// The effect editor window's names and sizes: the slot's display name, its tool name (the key of
// its window in the tool registry and the window title's tail), and the window's content size and
// minimum by kind. Pure functions.
#include "main/audio/model/RackEffect.hpp"

#include <QSize>
#include <QString>

#include <optional>

namespace tq::EffectEditorSizing {

// The VST3 name, else the LV2 plug-in name, else the kind's display name.
QString displayName(const RackEffect& effect);
// The display name, " · " and the first six characters of the identity, upper case.
QString toolName(const RackEffect& effect);
// Parametric EQ: (visible width − 60) clamped to 850…1280 (1280 without a screen) × 520; every
// other kind 820 × 800.
QSize windowSize(EffectKind kind, std::optional<double> screenWidth);
// 850 × 520 for the parametric EQ, else 620 × 600.
QSize minimumSize(EffectKind kind);
// The parametric EQ editor's height, which it keeps.
constexpr int parametricHeight = 520;

} // namespace tq::EffectEditorSizing
