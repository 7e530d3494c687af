#pragma once
// ListeningControls: the transport-side strip: jump to the selection's start and end, the
// follow-play-head switch, the listening speed menu and the listening volume slider. Speed and
// volume change only what the user hears, never the exported audio. It reads Studio, follows its
// change signals and calls its operations; it keeps no state of its own. Main thread only.
#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace tq {

class Studio;

class ListeningControls : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kSpeeds[] = {0.5, 0.75, 1, 1.25, 1.5, 2};

    explicit ListeningControls(Studio& studio, QWidget* parent = nullptr);

    // "Speed 1×", "Speed 0.75×": the menu's title for a speed.
    static QString speedTitle(double speed);
    // The symbol shown beside the slider for a volume.
    static QString volumeSymbol(double volume);

    QToolButton* speedMenu() const { return speed_; }
    QSlider* volumeSlider() const { return volume_; }
    QLabel* volumeIcon() const { return speaker_; }

  private:
    void showSettings();

    Studio& studio_;
    QToolButton* start_;
    QToolButton* end_;
    QCheckBox* follow_;
    QToolButton* speed_;
    QLabel* speaker_;
    QSlider* volume_;
};

} // namespace tq
