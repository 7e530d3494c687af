#pragma once
// MultibandReductionMeter: one band's gain reduction: "GR", a capsule bar with 24 dB full scale in
// the band colour, and "−%.1f dB" in digits of equal width. While shown it reads the live engine
// every 0.1 s (multibandReduction), or shows the value held when the band was frozen; it smooths
// and holds nothing of its own. 12 points high. Main thread only.
#include <QTimer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <optional>

namespace tq {

class Studio;

class MultibandReductionMeter : public QWidget {
    Q_OBJECT
  public:
    static constexpr int intervalMs = 100;
    static constexpr int valueWidth = 57;

    MultibandReductionMeter(Studio& studio, const Uuid& id, int band, QWidget* parent = nullptr);

    int band() const { return band_; }
    const std::optional<double>& held() const { return held_; }
    void setHeld(std::optional<double> value);
    // The value shown now, and the bar's rectangle.
    double value() const { return value_; }
    QRectF barRect() const;
    bool ticking() const { return timer_.isActive(); }
    // One tick: reads the value again and repaints.
    void tick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    Studio& studio_;
    Uuid id_;
    int band_;
    std::optional<double> held_;
    double value_ = 0;
    QTimer timer_;
};

} // namespace tq
