#include "main/rackwindows/RackParameterBinding.hpp"

#include "main/studio/Studio.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// Upper bound first: the lower one wins when the two cross.
double clampTo(double value, const ParameterRange& range) {
    return std::max(range.lower, std::min(value, range.upper));
}

} // namespace

DoubleBinding rackParameterBinding(Studio& studio, const Uuid& id, const std::string& key,
                                   ParameterRange range, double fallback) {
    QPointer<Studio> held(&studio);
    DoubleBinding binding;
    binding.get = [held, id, key, fallback]() -> double {
        if (!held) return fallback;
        for (const RackEffect& slot : held->rack())
            if (slot.id == id) return slot.value(key);
        return fallback;
    };
    binding.set = [held, id, key, range](double x) {
        if (!held || !std::isfinite(x)) return;
        const std::vector<RackEffect>& current = held->rack();
        const auto found = std::find_if(current.begin(), current.end(),
                                        [&](const RackEffect& slot) { return slot.id == id; });
        if (found == current.end()) return;
        x = clampTo(x, range);
        if (const EffectParameter* row = found->kind.parameter(key)) {
            x = clampTo(x, row->range);
            // std::round rounds halves away from zero.
            if (row->integral()) x = std::round(x);
        }
        std::vector<RackEffect> next = current;
        next[std::size_t(found - current.begin())].values[key] = x;
        held->setRack(next);
    };
    return binding;
}

} // namespace tq
