#pragma once
// StereoMeterModel: the levels of one stereo pair of the live spectrum's four-channel frames:
// sample peak and RMS per channel, correlation, side share, balance and a thinned cloud of
// mid/side points for the scope, published per block as a StereoMeterFrame, with a peak hold, a
// sticky clip flag and a 12-second level history (one point about every 0.1 s).
//
// consume() is one pass of scalar sums; its point list and history reuse memory reserved up front,
// so a block allocates nothing. The clock is a monotonic seconds source, replaceable for tests.
//
// Threads: one at a time. The studio's public meters live on the main thread; the private
// analyser's meters on the analysis worker's thread.
#include <QObject>
#include <QPointF>

#ifndef Q_MOC_RUN
#include "main/history/LocalSettingsHistory.hpp"
#endif

#include <functional>
#include <vector>

namespace tq {

// One measured block of a stereo pair; levels in dBFS.
struct StereoMeterFrame {
    double peakL = -120;
    double peakR = -120;
    double rmsL = -120;
    double rmsR = -120;
    double correlation = 0;
    double sideFraction = 0;
    double balance = 0;
    // x = (L - R) / 2, y = (L + R) / 2 of every chosen sample.
    std::vector<QPointF> points;
    bool active = false;

    bool operator==(const StereoMeterFrame&) const = default;
};

// One point of the level history: uptime seconds, the highest channel peak and the power-mean RMS
// of both channels since the point before (dBFS).
struct LevelHistoryPoint {
    double time = 0;
    double peak = -120;
    double rms = -120;

    bool operator==(const LevelHistoryPoint&) const = default;
};

class StereoMeterModel : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<double()>;
    static constexpr std::size_t kHistoryPoints = 121;
    static constexpr double kHistorySeconds = 12;
    static constexpr double kHistoryStep = 0.1;

    explicit StereoMeterModel(QObject* parent = nullptr);

    // Seconds of std::chrono::steady_clock.
    static double uptime();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // `count` interleaved four-channel frames of `data` (at least 4 × count values); `offset` 0
    // measures channels 0 and 1, 2 channels 2 and 3. Anything else is ignored.
    void consume(const float* data, std::size_t values, int count, int offset);
    void recordHistory(const StereoMeterFrame& frame, int count, double time);
    void reset();
    void clearLevelHistory();
    // Back to the idle frame; hold, clip flag and history stay.
    void idle();
    // The hold restarts from the current block's peak.
    void resetHold();

    const StereoMeterFrame& frame() const { return frame_; }
    void setFrame(const StereoMeterFrame& value);
    double peakHold() const { return peakHold_; }
    void setPeakHold(double value);
    bool clipped() const { return clipped_; }
    void setClipped(bool value);
    // Not published on its own: observers redraw on frameChanged() (or levelHistoryChanged() when
    // it is cleared or replaced).
    const std::vector<LevelHistoryPoint>& levelHistory() const { return levelHistory_; }
    void setLevelHistory(const std::vector<LevelHistoryPoint>& value);
    LocalSettingsHistory& settingsHistory() { return *settingsHistory_; }

  signals:
    void frameChanged();
    void peakHoldChanged();
    void clippedChanged();
    void levelHistoryChanged();

  private:
    std::vector<LevelHistoryPoint> levelHistory_;
    double historyTime_ = 0;
    double historyPeak_ = -120;
    double historyPower_ = 0;
    long long historySamples_ = 0;
    LocalSettingsHistory* settingsHistory_;
    StereoMeterFrame frame_;
    double peakHold_ = -120;
    bool clipped_ = false;
    Clock clock_ = &StereoMeterModel::uptime;
    std::vector<QPointF> scratch_;
};

} // namespace tq
