#include "main/spectrum/LiveAnalyserModel.hpp"

#include "live/TonquillLive.h"
#include "main/spectrum/AnalyserAnalysisWorker.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tq {
namespace {

// Two workers plan at once; FFTW's planner is shared process state.
void makePlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

// Transform buffers aligned as FFTW's own allocator aligns them (for its vector code), made without
// FFTW: the library is loaded on its first call, and a model made at launch calls it only when it
// first plans.
float* transformBuffer(std::size_t floats) {
    constexpr std::size_t kAlignment = 64;
    const std::size_t bytes = (floats * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    return static_cast<float*>(std::aligned_alloc(kAlignment, bytes));
}

// log10 of a positive normal float, to a few units in the last place: the exponent, then the
// mantissa folded into [√½, √2] and its logarithm from the odd series of atanh. The library's
// log10f costs more than the four transforms of a full-size analysis together.
[[gnu::always_inline]] inline float log10Positive(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = int((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    if (m > 1.41421356f) {
        m *= 0.5f;
        ++exponent;
    }
    const float s = (m - 1) / (m + 1), s2 = s * s;
    const float ln = 2 * s * (1 + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9)))));
    return (float(exponent) * 0.693147181f + ln) * 0.434294482f;
}

// 10 log10 of the power, floored at 1e-15 and clamped to the display limits.
[[gnu::always_inline]] inline float powerDB(float power) {
    const float db = 10.0f * log10Positive(std::max(power, 1e-15f));
    return std::clamp(db, LiveSpectrumModel::kFloorDB, LiveSpectrumModel::kCeilingDB);
}

} // namespace

LiveSpectrumModel::LiveSpectrumModel(const QString& source, QObject* parent)
    : QObject(parent), meters_(new StereoMeterModel(this)), inputMeters_(new StereoMeterModel(this)),
      source_(source), queueData_(std::size_t(kPullFrames) * 4) {
    // Planning a large transform takes milliseconds; a model made at launch waits until it is used.
    rebuildBuffers();
}

LiveSpectrumModel::~LiveSpectrumModel() {
    // The worker waits for its analysis before anything it may read goes.
    analysisWorker_.reset();
    destroyPlan();
}

void LiveSpectrumModel::destroyPlan() {
    if (plan_) fftwf_destroy_plan(plan_);
    plan_ = nullptr;
    std::free(real_);
    std::free(spectrum_);
    real_ = nullptr;
    spectrum_ = nullptr;
}

SpectrumAnalysisWorker& LiveSpectrumModel::analysisWorker() {
    if (!analysisWorker_) analysisWorker_ = std::make_unique<SpectrumAnalysisWorker>();
    return *analysisWorker_;
}

void LiveSpectrumModel::begin(double rate, const QString& source) {
    setRate(rate);
    setSource(source);
    rebuild();
    setFrozen(false);
    setRunning(true);
}

void LiveSpectrumModel::clear() {
    resetAnalysis();
    setRunning(false);
    setFrozen(false);
    meters_->reset();
    inputMeters_->reset();
}

void LiveSpectrumModel::rebuild() {
    rebuildBuffers();
    makePlan();
}

void LiveSpectrumModel::makePlan() {
    makePlannerThreadSafe();
    // Bins 0 … N/2 of the real transform are those of the complex transform of the same input.
    plan_ = fftwf_plan_dft_r2c_1d(size_, real_, reinterpret_cast<fftwf_complex*>(spectrum_), FFTW_ESTIMATE);
}

void LiveSpectrumModel::rebuildBuffers() {
    destroyPlan();
    const int n = size_;
    const std::size_t bins = std::size_t(n / 2 + 1);
    real_ = transformBuffer(std::size_t(n));
    spectrum_ = transformBuffer(2 * bins);
    std::fill_n(real_, n, 0.0f);
    std::fill_n(spectrum_, 2 * bins, 0.0f);
    for (auto& channel : history_)
        channel.assign(std::size_t(n), 0.0f);
    spectrumWindowValues(windowType_, n, window_);
    float sum = 0;
    for (float w : window_)
        sum += w;
    scale_ = 2.0f / sum;
    for (auto& pair : power_)
        pair.assign(bins, 0.0f);
    runningSum_.assign(bins + 1, 0.0);
    cursor_ = 0;
    filled_ = 0;
    resetAnalysis();
}

void LiveSpectrumModel::resetAnalysis() {
    ++analysisRevision_;
    const std::size_t bins = std::size_t(size_ / 2 + 1);
    before_.assign(bins, kFloorDB);
    after_.assign(bins, kFloorDB);
    peaks_.assign(bins, kFloorDB);
    emit beforeChanged();
    emit afterChanged();
    emit peaksChanged();
    for (auto& pair : averaged_)
        pair.assign(bins, 0.0f);
    hasAverage_ = false;
    // Each bin's smoothing band, worked out once for this size and fraction.
    smoothLow_.assign(bins, 0);
    smoothHigh_.assign(bins, 0);
    if (smoothing_ > 0) {
        const double b = std::pow(2.0, 1.0 / (2.0 * smoothing_));
        for (std::size_t i = 0; i < bins; ++i) {
            smoothLow_[i] = std::uint32_t(std::max(0.0, std::trunc(double(i) / b)));
            smoothHigh_[i] = std::uint32_t(std::min(double(bins - 1), std::ceil(double(i) * b)));
        }
    }
}

void LiveSpectrumModel::consume(TqSpectrumRing* ring) {
    const int n = size_;
    const int bins = n / 2 + 1;
    const int h = ring ? tq_spectrum_pull(ring, queueData_.data(), kPullFrames) : 0;
    latestSampleCount_ = h;
    if (h <= 0) return;

    meters_->consume(queueData_.data(), queueData_.size(), h, 2);
    inputMeters_->consume(queueData_.data(), queueData_.size(), h, 0);

    // Only the newest N frames can matter; older ones are passed over.
    const int skip = std::max(0, h - n);
    for (int c = 0; c < 4; ++c) {
        float* history = history_[std::size_t(c)].data();
        int position = int((std::int64_t(cursor_) + skip) % n);
        for (int j = skip; j < h; ++j) {
            history[position] = queueData_[std::size_t(j) * 4 + std::size_t(c)];
            if (++position == n) position = 0;
        }
    }
    cursor_ = int((std::int64_t(cursor_) + h) % n);
    filled_ = std::min(filled_ + h, n);
    if (filled_ < n || frozen_) return;

    if (!plan_) makePlan(); // a model analysed without ever being rebuilt or begun
    for (auto& pair : power_)
        std::fill(pair.begin(), pair.end(), 0.0f);
    for (int c = 0; c < 4; ++c) {
        // Oldest sample first, newest last.
        const float* history = history_[std::size_t(c)].data();
        const int tail = n - cursor_;
        for (int i = 0; i < tail; ++i)
            real_[i] = history[cursor_ + i] * window_[std::size_t(i)];
        for (int i = tail; i < n; ++i)
            real_[i] = history[i - tail] * window_[std::size_t(i)];
        fftwf_execute(plan_);
        float* power = power_[std::size_t(c / 2)].data();
        for (int k = 0; k < bins; ++k) {
            const float s = (k == 0 || k == n / 2) ? scale_ / 2 : scale_;
            const float re = spectrum_[2 * k], im = spectrum_[2 * k + 1];
            power[k] += (re * re + im * im) * s * s * 0.5f;
        }
    }

    float a = 1;
    if (averaging_ > 0 && hasAverage_) a = float(1.0 - std::exp(-(double(h) / rate_) / averaging_));
    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<float>& averaged = averaged_[i];
        const std::vector<float>& power = power_[i];
        for (int k = 0; k < bins; ++k)
            averaged[std::size_t(k)] += (power[std::size_t(k)] - averaged[std::size_t(k)]) * a;
        smoothInto(averaged, power_[i]);
    }
    hasAverage_ = true;

    for (int k = 0; k < bins; ++k)
        before_[std::size_t(k)] = powerDB(power_[0][std::size_t(k)]);
    emit beforeChanged();
    for (int k = 0; k < bins; ++k)
        after_[std::size_t(k)] = powerDB(power_[1][std::size_t(k)]);
    emit afterChanged();
    raisePeaks(after_);
}

void LiveSpectrumModel::smoothInto(const std::vector<float>& power, std::vector<float>& out) const {
    const std::size_t m = power.size();
    out.resize(m);
    if (smoothing_ <= 0) {
        std::copy(power.begin(), power.end(), out.begin());
        return;
    }
    if (m == 0) return;
    runningSum_.resize(m + 1);
    runningSum_[0] = 0;
    for (std::size_t k = 0; k < m; ++k)
        runningSum_[k + 1] = runningSum_[k] + double(power[k]);
    const bool tabled = smoothLow_.size() == m;
    const double b = std::pow(2.0, 1.0 / (2.0 * smoothing_));
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t lo = tabled ? smoothLow_[i] : std::size_t(std::max(0.0, std::trunc(double(i) / b)));
        const std::size_t hi =
            tabled ? smoothHigh_[i] : std::min(m - 1, std::size_t(std::ceil(double(i) * b)));
        const float mean = float((runningSum_[hi + 1] - runningSum_[lo]) / double(hi - lo + 1));
        out[i] = mean < 0 ? 0.0f : mean;
    }
}

std::vector<float> LiveSpectrumModel::smoothPower(const std::vector<float>& power) const {
    std::vector<float> out;
    smoothInto(power, out);
    return out;
}

double LiveSpectrumModel::normalisedY(float db) const {
    if (!(floorDB_ < ceilingDB_)) return 0;
    const float clamped = std::max(floorDB_, std::min(db, ceilingDB_));
    return double((clamped - floorDB_) / (ceilingDB_ - floorDB_));
}

bool LiveSpectrumModel::setSize(int value) {
    if (std::find(kSizes.begin(), kSizes.end(), value) == kSizes.end()) return false;
    const bool differs = value != size_;
    size_ = value;
    emit sizeChanged();
    if (differs) rebuild();
    return true;
}

void LiveSpectrumModel::setWindowType(SpectrumWindow value) {
    windowType_ = value;
    emit windowTypeChanged();
    rebuild();
}

void LiveSpectrumModel::setAveraging(double value) {
    averaging_ = value;
    emit averagingChanged();
    resetAnalysis();
}

void LiveSpectrumModel::setSmoothing(int value) {
    smoothing_ = value;
    emit smoothingChanged();
    resetAnalysis();
}

// Published properties announce every assignment, as the settings history and views expect.
void LiveSpectrumModel::setFloorDB(float value) {
    floorDB_ = value;
    emit floorDBChanged();
}

void LiveSpectrumModel::setCeilingDB(float value) {
    ceilingDB_ = value;
    emit ceilingDBChanged();
}

void LiveSpectrumModel::setBefore(const std::vector<float>& value) {
    before_ = value;
    emit beforeChanged();
}

void LiveSpectrumModel::setAfter(const std::vector<float>& value) {
    after_ = value;
    emit afterChanged();
}

void LiveSpectrumModel::setPeaks(const std::vector<float>& value) {
    peaks_ = value;
    emit peaksChanged();
}

void LiveSpectrumModel::raisePeaks(const std::vector<float>& spectrum) {
    const std::size_t count = std::min(peaks_.size(), spectrum.size());
    for (std::size_t k = 0; k < count; ++k)
        peaks_[k] = std::max(peaks_[k], spectrum[k]);
    emit peaksChanged();
}

void LiveSpectrumModel::setRunning(bool value) {
    running_ = value;
    emit runningChanged();
}

void LiveSpectrumModel::setFrozen(bool value) {
    frozen_ = value;
    emit frozenChanged();
}

void LiveSpectrumModel::setShowBefore(bool value) {
    showBefore_ = value;
    emit showBeforeChanged();
}

void LiveSpectrumModel::setShowPeaks(bool value) {
    showPeaks_ = value;
    emit showPeaksChanged();
}

void LiveSpectrumModel::setRate(double value) {
    rate_ = value;
    emit rateChanged();
}

void LiveSpectrumModel::setSource(const QString& value) {
    source_ = value;
    emit sourceChanged();
}

} // namespace tq

#include "moc_LiveAnalyserModel.cpp"
