#include "main/audio/model/RackEffect.hpp"

#include <algorithm>
#include <string>

namespace tq {

RackEffect::RackEffect(EffectKind kind, ParameterValues values)
    : id(Uuid::random()), kind(kind), values(std::move(values)) {}

double RackEffect::value(EffectKind kind, const ParameterValues& values, std::string_view key) {
    const EffectParameter* row = kind.parameter(key);
    if (!row) return 0;
    auto stored = values.find(key);
    return row->normalized(stored == values.end() ? row->initial : stored->second);
}

std::vector<int> RackEffect::eqBandOrder() const {
    // "bands" reads as a whole number within 0...20 (0 for any other kind).
    const int count = int(value("bands"));
    std::vector<int> order(std::size_t(std::max(count, 0)));
    std::vector<double> frequency(order.size());
    for (int i = 0; i < count; ++i) {
        order[std::size_t(i)] = i;
        frequency[std::size_t(i)] = value("b" + std::to_string(i) + "f");
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return frequency[std::size_t(a)] < frequency[std::size_t(b)]; });
    return order;
}

} // namespace tq
