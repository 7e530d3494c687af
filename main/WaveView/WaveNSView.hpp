#pragma once
// WaveNSView: the waveform canvas. It shows the active document of a Studio as channel lanes in
// one of the display modes "Waveform", "Rectified", "Peak / RMS", "Hybrid" and "Spectral", with
// the selection, gain envelope, fade handles, markers and play head over it and a dBFS gutter at
// the right. With `overview` set it is the overview strip: the whole file in "Waveform" style with
// the visible part boxed.
//
// What changes only with the audio, the view settings or the size is painted once into a cached
// image (render()), keyed by those values and the device pixel ratio; the play head, selection,
// envelope, markers and handles are painted over it at every paint. Painting costs one peak-index
// statistics call per plot column and channel, whatever the file's length; until the indexes are
// built (WaveIndexStore) the image says "Preparing waveform…" and is redone when they arrive.
//
// The model is held by QPointer and never owned: a closed model leaves an empty view. The view
// redraws on every play-head time and peaksReady(); AudioCanvas calls refresh() on every change of
// the model. Main thread only.
//
// Input (WaveInput.cpp): a left press hits the overlays' targets (fade handles, gain box, envelope
// points and curve handles, channel labels, marker flags, selection edges) or starts the gesture of
// the editor tool; one gesture at a time is armed in the drag-state fields below, carried by the
// drags and cleared by the release or Escape. Gestures only set the model's properties and call its
// operations; they commit nothing themselves, and the settings history joins what one press
// changes into one undo step. Keys, pinch and wheel pick one Studio operation each; keys the canvas
// does not use go on to its parent.
#include "main/WaveView/WaveGeometry.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/waveform/WaveIndexStore.hpp"

#include <QImage>
#include <QMetaObject>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWheelEvent;

namespace tq {

class Studio;
enum class EditorTool;

class WaveNSView : public QWidget {
    Q_OBJECT
  public:
    // What the last image render drew of one channel; in "Peak / RMS" a second entry per channel
    // holds the RMS columns (with no dots).
    struct Trace {
        int channel = 0;
        QPainterPath path;
        QPainterPath dots;
        QRectF lane;
        double mid = 0;
    };

    explicit WaveNSView(QWidget* parent = nullptr);
    ~WaveNSView() override;

    Studio* studio() const;
    // A new model replaces the play-head subscription; the same model changes nothing.
    void setStudio(Studio* studio);
    bool overview() const { return overview_; }
    void setOverview(bool overview);

    // Asks for a paint and installs the cursor of the model's tool when it changed.
    void refresh();

    // Plot width in points: the bounds less the 42-point gutter (the whole bounds in "Spectral"
    // and the overview strip), at least 1.
    double plotWidth() const;
    // The geometry of the model's current state at the view's size.
    WaveGeometry waveGeometry() const;
    // The time under x, rounded to a whole sample.
    double timeAt(double x) const;

    // The context menu with its 14 items and their enabled states; none in the overview strip,
    // without a model or while the model is busy. The caller owns it.
    QMenu* menu();

    const std::vector<Trace>& waveformGeometry() const { return waveformGeometry_; }
    // The frequency in Hz under y in the spectral picture: 20 Hz at its bottom, half the rate at its
    // top, logarithmic.
    double spectralFrequency(double y) const;
    // Whether a gesture is armed (between a press and its release or Escape).
    bool gestureArmed() const;

    const QString& cacheKey() const { return key_; }
    const QImage& cachedImage() const { return cached_; }
    // How many times the cached image was rebuilt.
    int renders() const { return renders_; }

    // Wheel amounts without pixel deltas: this many points per notch of 15 degrees.
    static constexpr double pointsPerNotch = 20;

  public slots:
    // The context menu's actions; each does nothing without a model.
    void pointerTool();
    void penTool();
    void handTool();
    void crop();
    void snap();
    void fadeIn();
    void fadeOut();
    void copyAudio();
    void copyNew();
    void cutAudio();
    void zoomSelection();
    void laboratory();
    void floatingEffects();
    void metadata();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void press(QMouseEvent* event, int clicks);
    // Escape: ends the gesture and the gain preview; the selection, envelope and markers stay.
    void cancel();
    void pinch(double magnification, double x, bool vertical);

    QString imageKey() const;
    void render();
    void paintImage(QPainter& painter, const WaveGeometry& g, const AudioClip& clip,
                    const PeakIndexes* indexes);
    void paintOverlays(QPainter& painter, const WaveGeometry& g);
    void paintOverview(QPainter& painter, const WaveGeometry& g);
    void paintGutter(QPainter& painter, const WaveGeometry& g);
    void installCursor();

    QPointer<Studio> studio_;
    QMetaObject::Connection playbackSubscription_;
    QMetaObject::Connection peakObserver_;
    bool overview_ = false;
    std::vector<Trace> waveformGeometry_;
    QImage cached_;
    QString key_;
    std::optional<EditorTool> cursorTool_;
    int renders_ = 0;

    // Drag state: at most one gesture armed at a time.
    struct FadeOrigin {
        double x, y, fraction, curve;
    };
    struct GainOrigin {
        double y, dB;
    };
    struct CurveOrigin {
        Uuid id;
        double y, curve;
    };
    std::optional<bool> quickFadeDrag_; // true: the fade-in handle
    std::optional<FadeOrigin> quickFadeOrigin_;
    std::optional<GainOrigin> quickGainDrag_;
    std::optional<CurveOrigin> envelopeCurveDrag_;
    std::optional<Uuid> envelopeDrag_;
    std::optional<Uuid> markerDrag_;
    std::optional<TimeRange> panStart_;
    double startX_ = 0; // window x of the press
    std::optional<double> start_;
    bool edgeDrag_ = false;
    std::optional<TimeRange> selectionMove_;
    std::optional<std::pair<double, double>> spectralAnchor_; // time, frequency
};

} // namespace tq
