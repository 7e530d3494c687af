#pragma once
// The transport bar of the bottom band (return, play/pause, stop, the time readout, loop, the
// audition menu and the original/edited switch), the big time readout and the click-to-play ruler
// that the editor puts above the waveform. Controls follow Studio's published values; the readout
// and the ruler's play head follow PlaybackPosition alone, so a play-head tick repaints only them.
// Main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QPushButton;

namespace tq {

class Studio;
class PlaybackPosition;

class PlaybackTimeDisplay : public QWidget {
    Q_OBJECT
  public:
    PlaybackTimeDisplay(PlaybackPosition& position, double duration, QWidget* parent = nullptr);
    void setDuration(double duration);
    QString timeText() const;

  private:
    QLabel* time_;
    QLabel* total_;
};

class PlaybackRuler : public QWidget {
    Q_OBJECT
  public:
    PlaybackRuler(Studio& studio, QWidget* parent = nullptr);
    // The time a release at x plays from.
    double timeAt(double x) const;
    // The labels and x positions of the time marks (no musical grid).
    struct Mark {
        double x;
        QString label;
    };
    std::vector<Mark> timeMarks() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Studio& studio_;
};

class TransportBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int barHeight = 48;
    explicit TransportBar(Studio& studio, QWidget* parent = nullptr);

    QPushButton* playButton() const { return play_; }
    PlaybackTimeDisplay* readout() const { return readout_; }
    QToolButton* auditionButton() const { return audition_; }
    // Stops and puts the play head at the start of the playback range.
    void rewind();

  private:
    void refresh();
    Studio& studio_;
    QToolButton* rewind_;
    QPushButton* play_;
    QToolButton* stop_;
    PlaybackTimeDisplay* readout_;
    QToolButton* loop_;
    QToolButton* audition_;
    QPushButton* compare_;
};

// A thin vertical line of `height` in lineColor, the bars' dividers.
QWidget* barDivider(int height, QWidget* parent = nullptr);

} // namespace tq
