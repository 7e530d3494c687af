#pragma once
// AudioCanvas: the thin host that places a WaveNSView in a window's layout and hands it the Studio:
// every change of the model sets the model again (the same one changes nothing) and refreshes the
// canvas. The model is held by QPointer, never owned. Main thread only.
#include <QPointer>
#include <QWidget>

namespace tq {

class Studio;
class WaveNSView;

class AudioCanvas : public QWidget {
    Q_OBJECT
  public:
    AudioCanvas(Studio* studio, bool overview, QWidget* parent = nullptr);

    WaveNSView* canvas() const { return canvas_; }

  private:
    // After every change of the model: set it again (the same one changes nothing) and refresh.
    void follow(Studio* studio);

    QPointer<Studio> studio_;
    bool overview_ = false;
    WaveNSView* canvas_;
};

} // namespace tq
