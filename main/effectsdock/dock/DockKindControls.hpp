#pragma once
// The kind group of the selected effect's area: exactly one group per slot kind. Plug-in slots get
// the button that opens their own editor; the parametric EQ its compact EQ; the multiband kind its
// multiband controls; the dynamics and the remaining built-in kinds their controls over the rack
// parameter bindings. Every graphic is the compact form and follows Studio through its
// RackViewUpdates. Main thread only.
#include "main/audio/model/RackEffect.hpp"

class QWidget;

namespace tq {

class Studio;

// Whether the kind has the dynamics panel (gate, compressor, limiter).
bool dockShowsDynamics(EffectKind kind);
QWidget* makeKindControls(Studio& studio, const RackEffect& effect, QWidget* parent);

} // namespace tq
