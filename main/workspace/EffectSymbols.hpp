#pragma once
// The symbol (a name in the SVG symbol table) that stands for an effect kind wherever an effect is
// shown: plug-ins a puzzle piece, EQs and shapers sliders, dynamics arrows, echo and room their
// own, filters a line, everything else a waveform.
#include "main/audio/model/EffectKind.hpp"

#include <QString>

namespace tq {

QString effectKindSymbol(EffectKind kind);

} // namespace tq
