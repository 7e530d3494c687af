#pragma once
// BrowserPreviewWaveform: the overview of the inspected file in the computer browser: one vertical
// stroke per peak (a file within full scale at its true level), and the preview position as an
// orange line. A press, a move and a release pick a time: while the pointer moves only the
// cursor follows (BrowserPreviewCursor), the release asks `seek` to play from there. Accessible
// as an adjustable value (the position) that steps by 5 seconds. Main thread only.
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tq {

// The time under the pointer while the user drags on the overview; none otherwise.
class BrowserPreviewCursor : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    const std::optional<double>& time() const { return time_; }
    void setTime(std::optional<double> time);

  signals:
    void timeChanged();

  private:
    std::optional<double> time_;
};

class BrowserPreviewWaveform : public QWidget {
    Q_OBJECT
  public:
    static constexpr int preferredHeight = 64;

    explicit BrowserPreviewWaveform(QWidget* parent = nullptr);

    void setPeaks(std::vector<float> peaks);
    void setPosition(double seconds);
    void setDuration(double seconds);
    double position() const { return position_; }
    double duration() const { return duration_; }
    const std::vector<float>& peaks() const { return peaks_; }
    BrowserPreviewCursor& cursor() { return cursor_; }
    // Called with the picked time on release, and by the accessible steps.
    std::function<void(double)> seek;

    // The time for a pointer at x (the fraction of the width, limited to 0...1, times the duration).
    double pickedTime(double x) const;
    // The accessible adjustments: 5 seconds later (limited to the duration) or earlier (to 0).
    void increment();
    void decrement();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void updateAccessibleValue();

    std::vector<float> peaks_;
    double position_ = 0;
    double duration_ = 0;
    BrowserPreviewCursor cursor_;
};

} // namespace tq
