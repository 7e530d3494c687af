#pragma once
// LoudnessChangePlot: the momentary loudness of the current measurement over the measured range,
// with the measurement before the last normalisation, the gain-only projection of the result, the
// target line and the play-head cursor. Header and footer texts frame a canvas painted with
// QPainter from stored plot points only; nothing is measured here. `current` is the host's verdict
// whether the studio's report still describes the audio. It repaints on the studio's changes and
// on the play head's ticks, and on nothing else; a tick repaints only the canvas, from a cached
// drawing of everything but the cursor. Main thread only.
#include "main/audio/clip/AudioClip.hpp"
#include "main/workspace/views/PanelSurface.hpp"

#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tq {

class PlaybackPosition;
class Studio;
struct AudioReport;

class LoudnessChangePlot : public PanelSurface {
    Q_OBJECT
  public:
    using Current = std::function<bool()>;
    LoudnessChangePlot(Studio& studio, PlaybackPosition& position, Current current,
                       QWidget* parent = nullptr);

    // The height of a level in LUFS on a canvas `height` high: 0 LUFS and louder at the top, −60
    // and quieter at the bottom.
    static double levelY(double lufs, double height);
    // The cursor's x on a canvas `width` wide: over the report's range when there is one (it must
    // rise), else 0 … the clip's duration; none outside the range or for an empty one.
    static std::optional<double> cursorX(double time, const std::optional<TimeRange>& reportRange,
                                         double clipDuration, double width);
    // The plot points of a report: its stored points, else its momentary series thinned to 240.
    static std::vector<std::pair<double, double>> pointsOf(const AudioReport& report);

    // What the plot shows now.
    bool comparisonValid() const;
    std::optional<double> projectedGain() const;
    QString modeLabel() const;
    QString footerLeft() const;
    QString footerRight() const;
    // The header's lines: one while the mode label fits beside the title, the range and the
    // proposal (shrunk to four fifths at most), else two, the mode label under them.
    int headerLines() const;
    // The footer's lines: one while the right text fits beside the left (shrunk to three quarters
    // at most), else two, the right text under the left.
    int footerLines() const;
    bool showsCaption() const;
    // The canvas rectangle in widget coordinates.
    QRectF canvasRect() const;

    int paintCount() const { return paintCount_; }
    QSize sizeHint() const override { return {460, 190}; }

    // Draws the canvas of `size` (background, grid, target, curves), without cursor and caption.
    void paintCanvas(QPainter& painter, QSizeF size) const;
    // The cursor's line on a canvas of `size`, where the play head is inside the range.
    void paintCursor(QPainter& painter, QSizeF size) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The studio changed: the drawing is made again at the next paint.
    void redraw();

    QPointer<Studio> studio_;
    QPointer<PlaybackPosition> position_;
    Current current_;
    int paintCount_ = 0;
    // The canvas without the cursor: a play-head tick only blits it and draws the cursor.
    QImage drawing_;
};

} // namespace tq
