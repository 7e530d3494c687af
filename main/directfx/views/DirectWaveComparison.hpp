#pragma once
// DirectWaveComparison: the before/after comparison of the last valid direct render: BEFORE (mint)
// over AFTER (orange), each an overview of its clip over the editor's zoom range on one fixed
// scale (±1 reaches 0.45 of a channel's lane from its centre), clipped to its own frame. A column
// of at most 512 frames reads the samples; a wider one asks the peak overview, so the cost of a
// repaint follows the width, not the file's length. Without a valid render (split off, stale,
// cleared) the editor's ordinary waveform canvas shows instead. Repaints on the zoom range, the
// revision and the model's changes. Main thread only.
#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/directfx/DirectPeakEnvelope.hpp"
#endif

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;

namespace tq {

class DirectEffectsModel;
class Studio;

// The frame range of column `column` of `columns` over the zoom range of a clip of `frames`.
struct DirectColumnMapping {
    int64_t first = 0;
    int64_t end = 0;
    int64_t span = 1;
    int columns = 1;
    static DirectColumnMapping make(int64_t frames, const TimeRange& viewport, double width);
    FrameRange column(int i) const;
};

// Per channel and column the low and high sample (each against 0), channel-major.
struct DirectWaveColumns {
    int channels = 0;
    int columns = 0;
    std::vector<float> low;
    std::vector<float> high;
    float lowAt(int channel, int column) const {
        return low[size_t(channel) * size_t(columns) + size_t(column)];
    }
    float highAt(int channel, int column) const {
        return high[size_t(channel) * size_t(columns) + size_t(column)];
    }
};
void directWaveColumns(const AudioClip& clip, const DirectPeakEnvelope* peaks, const TimeRange& viewport,
                       double width, DirectWaveColumns& out);

// One overview: its label in 8-point bold over a canvas of the clip's lanes.
class DirectWaveOverview : public QWidget {
    Q_OBJECT
  public:
    static constexpr int labelHeight = 11;
    DirectWaveOverview(QString label, QColor colour, QWidget* parent = nullptr);
    // What the overview draws, asked at every paint (the model's clips may be gone by then).
    struct Source {
        const AudioClip* clip = nullptr;
        const DirectPeakEnvelope* peaks = nullptr;
        TimeRange viewport{0, 1};
    };
    void setSource(std::function<Source()> source);
    const QColor& colour() const { return colour_; }
    // The canvas part of the widget.
    QRect canvasRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    QColor colour_;
    std::function<Source()> source_;
    DirectWaveColumns columns_;
};

class DirectWaveComparison : public QWidget {
    Q_OBJECT
  public:
    DirectWaveComparison(Studio& studio, DirectEffectsModel& model, QWidget* parent = nullptr);
    ~DirectWaveComparison() override;

    // Whether the comparison (not the ordinary waveform) is shown.
    bool comparing() const;
    DirectWaveOverview* before() const { return before_; }
    DirectWaveOverview* after() const { return after_; }
    QWidget* fallback() const { return fallback_; }
    void sync();

  private:
    // The larger window outlives nothing it needs, but a studio closed first must not be read.
    QPointer<Studio> studio_;
    DirectEffectsModel& model_;
    QStackedLayout* stack_;
    QWidget* pair_;
    DirectWaveOverview* before_;
    DirectWaveOverview* after_;
    QWidget* fallback_ = nullptr;
};

} // namespace tq
