#pragma once
// MultibandTrackpadSurface: the touchpad layer of the multiband graph, a child laid exactly over the
// plot. It takes no mouse input itself (transparent for mouse events), so clicks, drags and hover
// reach the graph and its handles. While it is in a shown window it watches the application's
// events through one application-wide event filter and takes the pinch and scroll events of its own
// window whose position lies in its visible region: a pinch (zoom gesture, value = magnification)
// zooms the plot state about the pointer; a scroll whose horizontal delta is strictly larger pans,
// and so does a vertical one with Shift held; any other scroll passes on to whatever encloses the
// graph. Scroll deltas are the pixel deltas, else 20 points per wheel notch, as the waveform takes
// them; a delta of one plot width pans one visible span.
//
// The filter is installed when the surface is shown in a window and removed when it hides, leaves
// its window or goes, so there is never more than one and none outlives it. Main thread only.
#include "main/multiband/MultibandPlotState.hpp"

#include <QPointer>
#include <QWidget>

namespace tq {

class MultibandTrackpadSurface : public QWidget {
    Q_OBJECT
  public:
    static constexpr double pointsPerNotch = 20;

    MultibandTrackpadSurface(MultibandPlotState* state, QWidget* parent);
    ~MultibandTrackpadSurface() override;

    void setState(MultibandPlotState* state) { state_ = state; }
    // Whether the application-wide filter is installed now.
    bool monitoring() const { return monitoring_; }
    // Surfaces whose filter is installed, over the whole program (for tests).
    static int monitors();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();
    void removeMonitor();

    QPointer<MultibandPlotState> state_;
    QPointer<QWidget> window_;
    bool monitoring_ = false;
};

} // namespace tq
