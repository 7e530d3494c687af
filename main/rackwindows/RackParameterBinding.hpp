#pragma once
// The two-way binding through which a rack control (slider, field, picker, draggable point) reads
// and writes one parameter of one rack slot. The slot is named by its identity, so the binding
// follows it when slots move, and goes quiet when it is removed: reads give the fallback, writes
// change nothing.
//
// Read: the slot's legal value (RackEffect::value): stored or default, clamped to the kind's row,
// rounded on whole-number rows, 0 for a key the kind lacks; the binding's own range is not applied.
// Write: a non-finite value or a missing slot is ignored; otherwise the value is clamped to the
// binding's range, then to the row's range and rounded on whole-number rows (halves away from
// zero), stored, and the whole rack is assigned once with Studio::setRack, which drops the
// rendered preview and brings the live rack up to date. An unchanged value is still assigned.
// The settings history watches the rack, so the binding records nothing itself.
//
// Shared by every rack view, the effect audits and the self-tests. Main thread only.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectParameter.hpp"

#include <functional>
#include <string>

namespace tq {

class Studio;

// A two-way binding of a double.
struct DoubleBinding {
    std::function<double()> get;
    std::function<void(double)> set;

    double operator()() const { return get(); }
};

// The binding of parameter `key` of slot `id`. It holds the Studio weakly: once the Studio is gone
// reads give `fallback` and writes do nothing.
DoubleBinding rackParameterBinding(Studio& studio, const Uuid& id, const std::string& key,
                                   ParameterRange range, double fallback);

} // namespace tq
