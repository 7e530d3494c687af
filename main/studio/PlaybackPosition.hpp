#pragma once
// PlaybackPosition: the play head, published apart from Studio so that its movement (30 times a
// second during playback) notifies only the views that draw or follow it, never Studio's
// observers. Main thread only.
#include <QObject>

namespace tq {

class PlaybackPosition : public QObject {
    Q_OBJECT
  public:
    explicit PlaybackPosition(QObject* parent = nullptr) : QObject(parent) {}

    // Seconds of the audio on screen.
    double time() const { return time_; }
    // Publishes only when the time changes.
    void setTime(double time) {
        if (time == time_) return;
        time_ = time;
        emit timeChanged(time);
    }

  signals:
    void timeChanged(double time);

  private:
    double time_ = 0;
};

} // namespace tq
