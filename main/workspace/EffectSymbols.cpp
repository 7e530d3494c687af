#include "main/workspace/EffectSymbols.hpp"

namespace tq {

QString effectKindSymbol(EffectKind kind) {
    switch (kind) {
    case EffectKind::vst3:
    case EffectKind::audioUnit:
        return QStringLiteral("puzzlepiece.extension");
    case EffectKind::parametric:
    case EffectKind::dehum:
    case EffectKind::gate:
    case EffectKind::saturation:
    case EffectKind::width:
    case EffectKind::eq:
        return QStringLiteral("slider.horizontal.3");
    case EffectKind::multiband:
    case EffectKind::compressor:
        return QStringLiteral("arrow.down.right.and.arrow.up.left");
    case EffectKind::delay:
        return QStringLiteral("repeat");
    case EffectKind::reverb:
        return QStringLiteral("square.stack.3d.up");
    case EffectKind::highpass:
        return QStringLiteral("line.diagonal");
    default:
        return QStringLiteral("waveform.path");
    }
}

} // namespace tq
