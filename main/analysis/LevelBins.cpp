#include "main/analysis/LevelBins.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq {

int levelBinByFormula(float sample) {
    const double magnitude = std::fabs(double(sample));
    // A NaN has no level; it goes with the loudest samples rather than into an undefined index.
    if (std::isnan(magnitude)) return levelBinCount - 1;
    const double level = 20 * std::log10(std::max(magnitude, 1e-12));
    const double position = std::trunc((level + 96) / 2);
    return int(std::clamp(position, 0.0, double(levelBinCount - 1)));
}

const std::array<float, levelBinCount - 1>& levelBinEdges() {
    static const std::array<float, levelBinCount - 1> edges = [] {
        std::array<float, levelBinCount - 1> found{};
        for (int k = 1; k < levelBinCount; ++k) {
            // Start at the edge's nominal level and walk to the first float the formula puts there.
            float edge = float(std::pow(10.0, (2.0 * k - 96) / 20));
            while (levelBinByFormula(edge) >= k)
                edge = std::nextafter(edge, 0.0f);
            while (levelBinByFormula(edge) < k)
                edge = std::nextafter(edge, std::numeric_limits<float>::infinity());
            found[size_t(k - 1)] = edge;
        }
        return found;
    }();
    return edges;
}

const LevelBinTable& levelBinTable() {
    static const LevelBinTable table = [] {
        const auto& edges = levelBinEdges();
        const float none = std::numeric_limits<float>::quiet_NaN();
        LevelBinTable built;
        for (uint32_t cell = 0; cell < uint32_t(LevelBinTable::cells); ++cell) {
            const float first = std::bit_cast<float>(cell << 19);
            const float last = std::bit_cast<float>(((cell + 1) << 19) - 1);
            if (!std::isfinite(first)) {
                // Infinity and NaN.
                built.below[cell] = levelBinCount - 1;
                built.edge[cell] = none;
                continue;
            }
            const auto above = std::upper_bound(edges.begin(), edges.end(), first);
            built.below[cell] = uint8_t(above - edges.begin());
            built.edge[cell] = above != edges.end() && *above <= last ? *above : none;
        }
        return built;
    }();
    return table;
}

} // namespace tq
