#include "main/workspace/SidebarSizing.hpp"

#include <algorithm>
#include <cmath>

namespace tq::SidebarSizing {

std::vector<double> fit(double available, const std::optional<std::vector<double>>& preferred) {
    const double total = std::max(std::isfinite(available) ? available : 270.0, 270.0);
    std::array<double, 3> base = defaults;
    if (preferred && preferred->size() == 3 &&
        std::all_of(preferred->begin(), preferred->end(), [](double v) { return std::isfinite(v); })) {
        for (size_t i = 0; i < 3; ++i)
            base[i] = std::min(std::max((*preferred)[i], minimum[i]), 10000.0);
    }
    std::array<double, 3> weight{};
    for (size_t i = 0; i < 3; ++i)
        weight[i] = std::max(base[i] - minimum[i], 0.0);
    double sum = weight[0] + weight[1] + weight[2];
    if (sum < 1e-6) {
        for (size_t i = 0; i < 3; ++i)
            weight[i] = defaults[i] - minimum[i];
        sum = weight[0] + weight[1] + weight[2];
    }
    const double extra = total - 270;
    const double first = minimum[0] + weight[0] * extra / sum;
    const double second = minimum[1] + weight[1] * extra / sum;
    return {first, second, total - first - second};
}

std::vector<double> drag(const std::vector<double>& sizes, int boundary, double delta) {
    if (sizes.size() != 3 || (boundary != 0 && boundary != 1) || !std::isfinite(delta)) return sizes;
    const auto above = static_cast<size_t>(boundary), below = above + 1;
    double d = std::min(delta, sizes[below] - minimum[below]);
    d = std::max(d, minimum[above] - sizes[above]);
    std::vector<double> result = sizes;
    result[above] += d;
    result[below] -= d;
    return result;
}

} // namespace tq::SidebarSizing
