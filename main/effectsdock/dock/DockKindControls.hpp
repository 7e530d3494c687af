#pragma once
// The kind group of the selected effect's area: exactly one group per slot kind. Plug-in slots get
// the button that opens their own editor; the parametric EQ the graphic header over its compact
// EQ; the gate, compressor and limiter the dynamics panel; the multiband kind its multiband
// controls; every other built-in kind the character panel. Every graphic is the compact form and
// follows Studio through its RackViewUpdates. Main thread only.
#include "main/audio/model/RackEffect.hpp"

class QWidget;

namespace tq {

class Studio;

QWidget* makeKindControls(Studio& studio, const RackEffect& effect, QWidget* parent);

} // namespace tq
