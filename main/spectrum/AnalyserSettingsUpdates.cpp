#include "main/spectrum/AnalyserSettingsUpdates.hpp"

#include "main/spectrum/LiveAnalyserModel.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

LiveSpectrumModel* SpectrumSettingsUpdates::model() const { return model_; }

SpectrumSettingsUpdates::SpectrumSettingsUpdates(LiveSpectrumModel* model, QObject* parent)
    : QObject(parent), model_(model) {
    if (!model) return;
    for (auto signal : {&LiveSpectrumModel::sizeChanged, &LiveSpectrumModel::windowTypeChanged,
                        &LiveSpectrumModel::averagingChanged, &LiveSpectrumModel::smoothingChanged,
                        &LiveSpectrumModel::floorDBChanged, &LiveSpectrumModel::ceilingDBChanged,
                        &LiveSpectrumModel::rateChanged, &LiveSpectrumModel::showPeaksChanged})
        connect(model, signal, this, &SpectrumSettingsUpdates::changed);
}

float spectrumColumnLevel(const std::vector<float>& values, double from, double to, double rate, int size) {
    const auto n = double(values.size());
    if (!(rate > 0) || values.empty() || size <= 0) return -144;
    const double a = from * size / rate, b = to * size / rate;
    const double lo = std::max(0.0, std::min(a, n - 1));
    const double hi = std::max(lo, std::min(b, n - 1));
    const auto at = [&](double x) {
        const auto i = std::size_t(x);
        const std::size_t j = std::min(i + 1, values.size() - 1);
        return values[i] + (values[j] - values[i]) * float(x - double(i));
    };
    float level = std::max(at(lo), at(hi));
    for (auto k = std::size_t(std::ceil(lo)); double(k) <= std::floor(hi); ++k)
        level = std::max(level, values[k]);
    return level;
}

} // namespace tq

#include "moc_AnalyserSettingsUpdates.cpp"
