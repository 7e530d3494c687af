#pragma once
// The strip the editor box shows under its view-mode bar while the spectral tool is active: a hint
// until a time range and a frequency band are both set, then the band, the gain slider (-60 to
// +6 dB) with its signed readout, "Apply spectral gain" (enabled while Studio can edit) and
// "Clear box". It reads Studio and calls its operations; it keeps nothing. Main thread only.
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace tq {

class Studio;

class SpectralSelectionControls : public QWidget {
    Q_OBJECT
  public:
    explicit SpectralSelectionControls(Studio& studio, QWidget* parent = nullptr);

    // "200–4000 Hz" and "+0.0 dB": the band's bounds and the gain, always signed.
    static QString bandText(double lower, double upper);
    static QString gainText(double dB);

    QLabel* hint() const { return hint_; }
    QLabel* band() const { return band_; }
    QSlider* gainSlider() const { return slider_; }
    QLabel* gain() const { return gain_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* clearButton() const { return clear_; }

  private:
    void refresh();
    Studio& studio_;
    QLabel* hint_;
    QWidget* box_;
    QLabel* band_;
    QSlider* slider_;
    QLabel* gain_;
    QPushButton* apply_;
    QPushButton* clear_;
};

} // namespace tq
