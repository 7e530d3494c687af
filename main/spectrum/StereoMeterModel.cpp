#include "main/spectrum/StereoMeterModel.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tq {
namespace {

constexpr std::size_t kMaxPoints = 359;

double levelDB(double magnitude) {
    return magnitude >= 1e-6 ? 20 * std::log10(magnitude) : -120;
}

} // namespace

StereoMeterModel::StereoMeterModel(QObject* parent)
    : QObject(parent), settingsHistory_(new LocalSettingsHistory(this)) {
    levelHistory_.reserve(kHistoryPoints + 1);
    frame_.points.reserve(kMaxPoints + 1);
    scratch_.reserve(kMaxPoints + 1);
}

double StereoMeterModel::uptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void StereoMeterModel::consume(const float* data, std::size_t values, int count, int offset) {
    if (count <= 0 || !data || values < 4 * std::size_t(count) || (offset != 0 && offset != 2)) return;
    const int step = count < 180 ? 1 : count / 180;
    double pL = 0, pR = 0, sLL = 0, sRR = 0, sLR = 0, sM = 0, sS = 0;
    scratch_.clear();
    // One branch-free pass for the sums (a skipped frame adds zeros, which changes no sum or
    // peak), then the few scope points on their own.
    const float* pair = data + offset;
    for (int i = 0; i < count; ++i) {
        const double rawL = pair[4 * std::size_t(i)], rawR = pair[4 * std::size_t(i) + 1];
        // In double the sum of two floats cannot overflow: it is finite exactly when both are.
        const bool finite = std::isfinite(rawL + rawR);
        const double l = finite ? rawL : 0.0, r = finite ? rawR : 0.0;
        const double aL = std::abs(l), aR = std::abs(r);
        pL = aL > pL ? aL : pL;
        pR = aR > pR ? aR : pR;
        sLL += l * l;
        sRR += r * r;
        sLR += l * r;
        const double mid = l + r, side = l - r;
        sM += mid * mid;
        sS += side * side;
    }
    for (int i = 0; i < count; i += step) {
        const double l = pair[4 * std::size_t(i)], r = pair[4 * std::size_t(i) + 1];
        if (std::isfinite(l + r)) scratch_.emplace_back((l - r) * 0.5, (l + r) * 0.5);
    }
    StereoMeterFrame next;
    next.points.swap(scratch_);
    next.peakL = levelDB(pL);
    next.peakR = levelDB(pR);
    next.rmsL = levelDB(std::sqrt(sLL / count));
    next.rmsR = levelDB(std::sqrt(sRR / count));
    next.correlation = sLL * sRR > 1e-20 ? std::clamp(sLR / std::sqrt(sLL * sRR), -1.0, 1.0) : 0.0;
    next.sideFraction = sM + sS > 1e-20 ? sS / (sM + sS) : 0.0;
    next.balance = sLL + sRR > 1e-20 ? (sRR - sLL) / (sLL + sRR) : 0.0;
    next.active = true;

    recordHistory(next, count, clock_());
    setPeakHold(std::max({peakHold_, next.peakL, next.peakR}));
    setClipped(clipped_ || std::max(pL, pR) >= 1.0);
    // The old frame's points become the next block's scratch: no memory changes hands.
    std::swap(frame_, next);
    scratch_.swap(next.points);
    emit frameChanged();
}

void StereoMeterModel::recordHistory(const StereoMeterFrame& frame, int count, double time) {
    historyPeak_ = std::max({historyPeak_, frame.peakL, frame.peakR});
    historyPower_ +=
        double(count) * (std::pow(10.0, frame.rmsL / 10) + std::pow(10.0, frame.rmsR / 10)) * 0.5;
    historySamples_ += count;
    if (time - historyTime_ < kHistoryStep) return;
    const double n = historySamples_ < 2 ? 1.0 : double(historySamples_);
    levelHistory_.push_back({time, historyPeak_, 10 * std::log10(std::max(historyPower_ / n, 1e-12))});
    const auto stale =
        std::find_if(levelHistory_.begin(), levelHistory_.end(),
                     [&](const LevelHistoryPoint& p) { return time - p.time <= kHistorySeconds; });
    levelHistory_.erase(levelHistory_.begin(), stale);
    if (levelHistory_.size() > kHistoryPoints)
        levelHistory_.erase(levelHistory_.begin(),
                            levelHistory_.begin() + std::ptrdiff_t(levelHistory_.size() - kHistoryPoints));
    historyTime_ = time;
    historyPeak_ = -120;
    historyPower_ = 0;
    historySamples_ = 0;
}

void StereoMeterModel::reset() {
    clearLevelHistory();
    setFrame(StereoMeterFrame{});
    setPeakHold(-120);
    setClipped(false);
}

void StereoMeterModel::clearLevelHistory() {
    emit levelHistoryChanged();
    levelHistory_.clear();
    historyTime_ = 0;
    historyPeak_ = -120;
    historyPower_ = 0;
    historySamples_ = 0;
}

void StereoMeterModel::idle() {
    setFrame(StereoMeterFrame{});
}

void StereoMeterModel::resetHold() {
    setPeakHold(std::max(frame_.peakL, frame_.peakR));
    setClipped(false);
}

void StereoMeterModel::setFrame(const StereoMeterFrame& value) {
    frame_ = value;
    emit frameChanged();
}

void StereoMeterModel::setPeakHold(double value) {
    if (peakHold_ == value) return;
    peakHold_ = value;
    emit peakHoldChanged();
}

void StereoMeterModel::setClipped(bool value) {
    if (clipped_ == value) return;
    clipped_ = value;
    emit clippedChanged();
}

void StereoMeterModel::setLevelHistory(const std::vector<LevelHistoryPoint>& value) {
    levelHistory_ = value;
    emit levelHistoryChanged();
}

} // namespace tq

#include "moc_StereoMeterModel.cpp"
