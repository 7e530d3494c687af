#pragma once
// NoiseProfilePlot: a learned noise print drawn as relative level in dB against frequency on a
// logarithmic axis, with a second curve of the print scaled by the reduction sensitivity (the
// threshold noise reduction compares against), on a rounded canvas above a one-line caption.
// Without a print it shows a hint. The arithmetic is in noiseplot:: so it can be checked alone.
// Main thread only.
#include "main/audio/dsp/NoisePrint.hpp"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace tq {

namespace noiseplot {

// The drawing area inside a canvas of w × h: origin (30, 12), at least 1 × 1.
QRectF plotRect(double width, double height);
// The strongest of the lower half's powers, at least 1e-20.
double reference(const NoisePrint& print);
// The top of the frequency axis: rate / 2, at most 20 kHz.
double topFrequency(double rate);
// The power bin that frequency f falls in, within 0 … N / 2 − 1.
std::size_t bin(double frequency, double rate, std::size_t count);
// Depth below the reference in dB, 0 … 60.
double depth(double power, double scale, double reference);
// The 401 points of one curve (the print times `scale`) in `plot`.
std::vector<QPointF> curve(const NoisePrint& print, double scale, const QRectF& plot);
// The frequency labels below fmax with their centres: "20", "100", "1k", "10k".
struct FrequencyLabel {
    QString text;
    QPointF centre;
};
std::vector<FrequencyLabel> frequencyLabels(double rate, const QRectF& plot);
// Whether a print can be drawn: more than one power and a positive finite rate.
bool drawable(const std::optional<NoisePrint>& print);

} // namespace noiseplot

class NoiseProfileCanvas;

class NoiseProfilePlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* caption =
        "LEARNED NOISE \u00b7 Relative dB / Hz \u00b7 Cyan: noise print \u00b7 Violet: sensitivity-scaled "
        "threshold, not output audio";
    static constexpr const char* hint = "Learn a noise-only selection to see its fingerprint";

    NoiseProfilePlot(std::optional<NoisePrint> profile, double strength, double plotHeight,
                     QWidget* parent = nullptr);

    void setProfile(const std::optional<NoisePrint>& profile);
    void setStrength(double strength);
    const std::optional<NoisePrint>& profile() const { return profile_; }
    double strength() const { return strength_; }
    QWidget* canvas() const;
    QLabel* captionLabel() const { return caption_; }

    // Paints the canvas of w × h (the widget does this; renderers and tests may too).
    void paintCanvas(class QPainter& painter, double width, double height) const;

  private:
    std::optional<NoisePrint> profile_;
    double strength_;
    NoiseProfileCanvas* canvas_;
    QLabel* caption_;
};

} // namespace tq
