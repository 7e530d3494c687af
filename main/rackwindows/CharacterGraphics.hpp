#pragma once
// The numbers behind the character panel: the filter sections a filter-type slot runs at a sample
// rate (characterFilters), and the character plot's picture of every built-in kind: its area, its
// 601-point curves as levels 0…1, its labels and its title. Pure functions; any thread.
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace tq {

// The second-order sections of a low-pass, high-pass, notch, de-hum or tone EQ slot at `rate`;
// empty for other kinds and for a rate that is not positive and finite.
std::vector<Biquad> characterFilters(const RackEffect& effect, double rate);

// The summed magnitude (dB) of the sections at frequency f.
double sectionsResponseDB(const std::vector<Biquad>& sections, double frequency, double rate);

// The caption under the character plot.
QString characterCaption(EffectKind kind);

namespace CharacterPlotGeometry {
constexpr int points = 601;

// The plot area of a view W × H: (38, 25, max(W − 52, 1), max(H − 55, 1)).
QRectF area(double width, double height);

// What a curve stands for, so the painter picks its colour.
enum class Trace { pink, cyan, cyanFaint, orange, accent, reference };

struct Curve {
    Trace trace;
    std::vector<double> levels; // 601 levels, 0 (bottom) … 1 (top), unclamped
};

struct Label {
    QString text;
    QPointF at; // centre
};

struct Picture {
    std::vector<Curve> curves;
    std::vector<Label> labels;
};

// The top frequency of the response plot at a rate.
double topFrequency(double rate);
// The curves and labels of the slot's picture in the area `plot` (the width, delay-tap and ellipse
// figures are drawn by the view from the same values).
Picture picture(const RackEffect& effect, double rate, const QRectF& plot);
// The y of a level in the area.
double levelY(const QRectF& plot, double level);

// Delay taps: amplitude and x of tap h = 0…8.
struct Tap {
    double amplitude;
    double x;
};
std::vector<Tap> delayTaps(const RackEffect& effect, const QRectF& plot);
// The stereo-width ellipse.
QRectF widthEllipse(const RackEffect& effect, const QRectF& plot);
} // namespace CharacterPlotGeometry

} // namespace tq
