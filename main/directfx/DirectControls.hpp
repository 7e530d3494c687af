#pragma once
// The logic of the direct module controls, apart from any widget: the knob's value scale and drag
// state, the normalising of a knob's new value, the grouping of a module's parameters into boxes,
// which parameters are drawn larger, and the grid width of a group. Plain functions of values;
// any thread (the views call them on the main thread).
#include "main/audio/model/RackEffect.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

// The mapping between a value and a knob position (0...1), linear or logarithmic. A range with
// equal bounds has no span: every value sits at 0 and every position gives the lower bound.
namespace DirectControlScale {
// A non-finite value counts as the lower bound; the value is held to the range first.
double fraction(double value, const ParameterRange& range, bool logarithmic);
// A non-finite position counts as 0; the position is held to 0...1 first.
double value(double fraction, const ParameterRange& range, bool logarithmic);
// Whether a parameter's knob is logarithmic: unit exactly "Hz" and a lower bound above 0.
bool logarithmic(const EffectParameter& parameter);
} // namespace DirectControlScale

// The drag state of a rotary knob: where the running drag started (a knob position for the direct
// knobs, a gain for the waveform's gain knob); empty between drags. The drag always works from its
// start, so returning the pointer to where it began restores the starting value.
class DirectKnobGesture {
  public:
    std::optional<double> start;

    // The candidate knob position for a vertical translation (points, down positive) of the running
    // drag, whose first change captures `current`: 160 points up cover the whole range.
    double candidate(double current, double translation);
    void end() { start.reset(); }
};

namespace DirectKnob {
// The knob position of a bound value: non-finite shown at the default, held to the range, whole
// numbers rounded, then scaled.
double fraction(const EffectParameter& parameter, double value);
// The value a drag or an accessibility step writes for a candidate position: scaled back, a
// non-finite result replaced by the default, held to the range, whole numbers rounded.
double normalised(const EffectParameter& parameter, double fraction);
} // namespace DirectKnob

// One titled box of a module's parameters. `index` is 0 for the first group and 1 and up for band
// groups; it also picks the group's colour.
struct DirectParameterGroup {
    std::string title;
    std::vector<EffectParameter> parameters;
    int index = 0;
};

namespace DirectGrouping {
// The parametric EQ: "Band count" then one "EQ band N" per band the module holds; the multiband
// compressor: "Crossovers & output" then its four bands; every other kind: one "Controls" group.
std::vector<DirectParameterGroup> groups(const RackEffect& effect);
} // namespace DirectGrouping

namespace DirectHierarchy {
// Whether the parameter is the kind's main control, drawn with a larger knob.
bool primary(EffectKind kind, std::string_view key);
} // namespace DirectHierarchy

// Grid columns of a group of a module other than the parametric EQ: always 5 for the multiband
// compressor, 1 for an empty group, else the parameter count up to 10 (3 when the workspace turns
// horizontal controls off; unset counts as on).
int directGroupColumns(EffectKind kind, const DirectParameterGroup& group,
                       std::optional<bool> horizontalControls);

} // namespace tq
