#pragma once
// LiveSpectrumModel: one live spectrum analyser. The render path writes four-channel frames into a
// spectrum ring of the live library (left and right before the observed processing, then left and
// right after it); consume() pulls them, keeps the stereo meters of both pairs, and turns the
// newest `size` frames of each pair into a power spectrum in dBFS: `before`, `after`, with optional
// time averaging and fractional-octave smoothing, and the held maximum of `after` (`peaks`).
// A full-scale sine centred on a bin reads 0 dBFS with every window and size; levels are clamped to
// -144 … +24 dBFS.
//
// The transform is FFTW's single-precision real-to-complex plan of length `size`, made in
// rebuild() (FFTW_ESTIMATE) together with every buffer; consume() allocates nothing and runs
// exactly four transforms once the history is full, whatever the number of frames pulled.
//
// Threads: the public models belong to the main thread (views read them; the studio's tick,
// playback and the settings panel write them). In the live path consume() runs on a private copy
// inside the model's SpectrumAnalysisWorker; self-tests call it directly on their own model.
#include "main/spectrum/AnalyserWindow.hpp"
#include "main/spectrum/StereoMeterModel.hpp"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TqSpectrumRing;
typedef struct fftwf_plan_s* fftwf_plan;

namespace tq {

class SpectrumAnalysisWorker;

class LiveSpectrumModel : public QObject {
    Q_OBJECT
  public:
    static constexpr float kFloorDB = -144;
    static constexpr float kCeilingDB = 24;
    // Frames one consume() pulls at most: the ring's whole capacity.
    static constexpr int kPullFrames = 32768;
    // The transform lengths the settings offer; no other is taken.
    static constexpr std::array<int, 7> kSizes = {512, 1024, 2048, 4096, 8192, 16384, 32768};

    explicit LiveSpectrumModel(const QString& source = QStringLiteral("After rack"),
                               QObject* parent = nullptr);
    ~LiveSpectrumModel() override;
    LiveSpectrumModel(const LiveSpectrumModel&) = delete;
    LiveSpectrumModel& operator=(const LiveSpectrumModel&) = delete;

    // Playback starts feeding the ring: a fresh analysis at `rate`, unfrozen and running.
    void begin(double rate, const QString& source);
    // Discards spectra and averages, stops, unfreezes and resets both meters.
    void clear();
    // New transform and buffers for the current size and window; nothing is analysed until `size`
    // new frames have arrived.
    void rebuild();
    // Discards the spectra, averages and peaks, and raises analysisRevision.
    void resetAnalysis();
    // Pulls up to 32768 frames from `ring`, meters them and analyses the newest `size`.
    void consume(TqSpectrumRing* ring);
    // Each bin the mean of the linear powers within 1/smoothing octave around it; the input itself
    // when smoothing is off.
    std::vector<float> smoothPower(const std::vector<float>& power) const;
    // 0 at floorDB, 1 at ceilingDB (0 for a range that is empty or upside down).
    double normalisedY(float db) const;

    // Made on first use, then kept.
    SpectrumAnalysisWorker& analysisWorker();
    StereoMeterModel& meters() { return *meters_; }
    StereoMeterModel& inputMeters() { return *inputMeters_; }

    std::uint64_t analysisRevision() const { return analysisRevision_; }
    int latestSampleCount() const { return latestSampleCount_; }

    int size() const { return size_; }
    // A size other than the seven offered is refused (false) and the size stays.
    bool setSize(int value);
    SpectrumWindow windowType() const { return windowType_; }
    void setWindowType(SpectrumWindow value);
    double averaging() const { return averaging_; }
    void setAveraging(double value);
    int smoothing() const { return smoothing_; }
    void setSmoothing(int value);
    float floorDB() const { return floorDB_; }
    void setFloorDB(float value);
    float ceilingDB() const { return ceilingDB_; }
    void setCeilingDB(float value);
    const std::vector<float>& before() const { return before_; }
    void setBefore(const std::vector<float>& value);
    const std::vector<float>& after() const { return after_; }
    void setAfter(const std::vector<float>& value);
    const std::vector<float>& peaks() const { return peaks_; }
    void setPeaks(const std::vector<float>& value);
    // peaks = the larger of peaks and `spectrum`, bin by bin over the shorter length.
    void raisePeaks(const std::vector<float>& spectrum);
    bool running() const { return running_; }
    void setRunning(bool value);
    bool frozen() const { return frozen_; }
    void setFrozen(bool value);
    bool showBefore() const { return showBefore_; }
    void setShowBefore(bool value);
    bool showPeaks() const { return showPeaks_; }
    void setShowPeaks(bool value);
    double rate() const { return rate_; }
    void setRate(double value);
    const QString& source() const { return source_; }
    void setSource(const QString& value);

  signals:
    void sizeChanged();
    void windowTypeChanged();
    void averagingChanged();
    void smoothingChanged();
    void floorDBChanged();
    void ceilingDBChanged();
    void beforeChanged();
    void afterChanged();
    void peaksChanged();
    void runningChanged();
    void frozenChanged();
    void showBeforeChanged();
    void showPeaksChanged();
    void rateChanged();
    void sourceChanged();

  private:
    friend class SpectrumAnalysisWorker;
    // Stores the window without rebuilding (the worker rebuilds once itself).
    void storeWindowType(SpectrumWindow value) { windowType_ = value; }
    void smoothInto(const std::vector<float>& power, std::vector<float>& out) const;
    void destroyPlan();
    // rebuild() without the transform's plan, which is made when the model is first rebuilt or
    // begun (or, failing that, by the first analysis).
    void rebuildBuffers();
    void makePlan();

    std::uint64_t analysisRevision_ = 0;
    int latestSampleCount_ = 0;
    std::unique_ptr<SpectrumAnalysisWorker> analysisWorker_;
    StereoMeterModel* meters_;
    StereoMeterModel* inputMeters_;
    int size_ = 4096;
    SpectrumWindow windowType_ = SpectrumWindow::hann;
    double averaging_ = 0;
    int smoothing_ = 0;
    float floorDB_ = -96;
    float ceilingDB_ = 0;
    std::vector<float> before_;
    std::vector<float> after_;
    std::vector<float> peaks_;
    bool running_ = false;
    bool frozen_ = false;
    bool showBefore_ = true;
    bool showPeaks_ = false;
    double rate_ = 48000;
    QString source_ = QStringLiteral("After rack");

    fftwf_plan plan_ = nullptr;
    std::vector<float> queueData_;
    std::array<std::vector<float>, 4> history_;
    std::vector<float> window_;
    // FFTW's own aligned buffers: `size` real inputs and size / 2 + 1 complex outputs.
    float* real_ = nullptr;
    float* spectrum_ = nullptr;
    std::array<std::vector<float>, 2> averaged_;
    std::array<std::vector<float>, 2> power_;
    mutable std::vector<double> runningSum_;
    // Per bin, the first and last bin of its smoothing band (for the current size and fraction).
    std::vector<std::uint32_t> smoothLow_;
    std::vector<std::uint32_t> smoothHigh_;
    bool hasAverage_ = false;
    int cursor_ = 0;
    int filled_ = 0;
    float scale_ = 1;
};

} // namespace tq
