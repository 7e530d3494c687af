#include "main/multiband/MultibandPlotState.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
const double lnLowest = std::log(MultibandPlotState::lowest);
const double lnHighest = std::log(MultibandPlotState::highest);
} // namespace

MultibandPlotState::MultibandPlotState(QObject* parent) : QObject(parent) {}

void MultibandPlotState::setRange(FrequencySpan value) {
    range_ = value;
    emit rangeChanged();
}

void MultibandPlotState::setLogRange(double start, double span) {
    span = std::max(std::min(span, widestSpan), narrowestSpan);
    start = std::max(std::min(start, lnHighest - span), lnLowest);
    setRange({std::exp(start), std::exp(start + span)});
}

void MultibandPlotState::zoom(double magnification, double anchor) {
    if (!std::isfinite(magnification) || !std::isfinite(anchor)) return;
    anchor = std::clamp(anchor, 0.0, 1.0);
    const double start = std::log(range_.lower);
    const double span = std::log(range_.upper / range_.lower);
    const double next = std::clamp(std::exp(-magnification) * span, narrowestSpan, widestSpan);
    setLogRange(start + (span - next) * anchor, next);
}

void MultibandPlotState::pan(double fraction) {
    if (!std::isfinite(fraction)) return;
    const double span = std::log(range_.upper / range_.lower);
    setLogRange(std::log(range_.lower) + fraction * span, span);
}

} // namespace tq

#include "moc_MultibandPlotState.cpp"
