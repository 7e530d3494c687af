#include "main/rackwindows/CharacterGraphics.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tq {

namespace {

constexpr double pi = std::numbers::pi;

Biquad notchSection(double f, double q, double rate) {
    const double w0 = 2 * pi * f / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    Biquad s;
    s.b0 = s.b2 = 1 / a0;
    s.b1 = s.a1 = -2 * std::cos(w0) / a0;
    s.a2 = (1 - alpha) / a0;
    return s;
}

Biquad peakSection(double gain, double frequency, double rate) {
    const double A = std::pow(10.0, gain / 40);
    const double f = std::min(frequency, 0.45 * rate);
    const double w0 = 2 * pi * f / rate;
    const double alpha = std::sin(w0) / 1.3;
    const double a0 = 1 + alpha / A;
    Biquad s;
    s.b0 = (1 + alpha * A) / a0;
    s.b1 = s.a1 = -2 * std::cos(w0) / a0;
    s.b2 = (1 - alpha * A) / a0;
    s.a2 = (1 - alpha / A) / a0;
    return s;
}

} // namespace

std::vector<Biquad> characterFilters(const RackEffect& effect, double rate) {
    std::vector<Biquad> sections;
    if (!std::isfinite(rate) || rate <= 0) return sections;
    switch (effect.kind) {
    case EffectKind::lowpass:
    case EffectKind::highpass: {
        const bool low = effect.kind == EffectKind::lowpass;
        const double f = std::min(effect.value("cutoff"), 0.45 * rate);
        const double w0 = 2 * pi * f / rate;
        const double q = low ? effect.value("q") : 0.70710678;
        const double slope = effect.value("slope");
        const int count = slope <= 0 ? 1 : slope < 2 ? 2 : 4;
        for (int k = 1; k <= count; ++k) {
            double Q = q;
            if (count > 1) {
                const double c = k == count ? q / 0.70710678 : 1.0;
                Q = c / (2 * std::cos((2 * k - 1) * pi / (4 * count)));
            }
            const double alpha = std::sin(w0) / (2 * Q);
            const double a0 = 1 + alpha;
            Biquad s;
            s.b0 = s.b2 = (low ? (1 - std::cos(w0)) / 2 : (1 + std::cos(w0)) / 2) / a0;
            s.b1 = low ? 2 * s.b0 : -2 * s.b0;
            s.a1 = -2 * std::cos(w0) / a0;
            s.a2 = (1 - alpha) / a0;
            sections.push_back(s);
        }
        break;
    }
    case EffectKind::notch:
        sections.push_back(notchSection(std::min(effect.value("frequency"), 0.45 * rate), effect.value("q"), rate));
        break;
    case EffectKind::dehum: {
        const int n = int(effect.value("harmonics"));
        const double base = effect.value("frequency");
        for (int h = 1; h <= n; ++h)
            if (base * h < 0.45 * rate) sections.push_back(notchSection(base * h, effect.value("q"), rate));
        break;
    }
    case EffectKind::eq:
        sections.push_back(peakSection(effect.value("low"), 120, rate));
        sections.push_back(peakSection(effect.value("mid"), 1000, rate));
        sections.push_back(peakSection(effect.value("high"), std::min(0.35 * rate, 8000.0), rate));
        break;
    default:
        break;
    }
    return sections;
}

double sectionsResponseDB(const std::vector<Biquad>& sections, double frequency, double rate) {
    double total = 0;
    const double w = 2 * pi * frequency / rate;
    const double c1 = std::cos(w), c2 = std::cos(2 * w), s1 = std::sin(w), s2 = std::sin(2 * w);
    for (const Biquad& s : sections) {
        const double nr = s.b0 + s.b1 * c1 + s.b2 * c2, ni = s.b1 * s1 + s.b2 * s2;
        const double dr = 1 + s.a1 * c1 + s.a2 * c2, di = s.a1 * s1 + s.a2 * s2;
        const double m = std::sqrt((nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-20));
        total += 20 * std::log10(std::max(m, 1e-12));
    }
    return total;
}

QString characterCaption(EffectKind kind) {
    switch (kind) {
    case EffectKind::chorus:
    case EffectKind::flanger:
        return QStringLiteral("Modulation cycle \u00b7 left and right delay trajectories over one cycle, with "
                              "their actual phase offset. Rate sets the cycle duration; depth sets the excursion.");
    case EffectKind::tremolo:
        return QStringLiteral("Amplitude cycle \u00b7 gain over one cycle. Depth sets the minimum gain and rate "
                              "sets the cycle duration.");
    case EffectKind::deesser:
        return QStringLiteral("Sibilance control \u00b7 nominal attenuation target above the cutoff at maximum "
                              "reduction. Actual reduction follows the signal level and threshold; the "
                              "transition is illustrative.");
    case EffectKind::saturation:
        return QStringLiteral("Waveshaper \u00b7 input amplitude \u2192 output amplitude. Drive bends the transfer "
                              "curve; wet mix blends it with the straight dry response.");
    case EffectKind::width:
        return QStringLiteral("Stereo field \u00b7 mid/side design diagram. Width changes the side component; "
                              "this is not a measurement of the loaded audio. Mono sources have no side "
                              "information.");
    case EffectKind::delay:
        return QStringLiteral("Echo map \u00b7 each tap shows its time and relative amplitude. Feedback controls "
                              "the repeat decay; wet mix controls echo level.");
    case EffectKind::reverb:
        return QStringLiteral("Decay design \u00b7 nominal broadband decay to \u221260 dB at the selected decay "
                              "time. The darker envelope illustrates extra high-frequency damping; this is a "
                              "design guide, not a measured room response.");
    default:
        return QStringLiteral("Filter response \u00b7 calculated from the processing coefficients at the current "
                              "sample rate. The plot updates as you adjust the controls.");
    }
}

namespace CharacterPlotGeometry {

QRectF area(double width, double height) {
    return {38, 25, std::max(width - 52, 1.0), std::max(height - 55, 1.0)};
}

double levelY(const QRectF& plot, double level) {
    return plot.bottom() - plot.height() * std::clamp(level, 0.0, 1.0);
}

double topFrequency(double rate) {
    return 0.45 * rate < 20000 ? std::max(0.45 * rate, 21.0) : 20000.0;
}

namespace {

std::vector<double> sweep(auto&& level) {
    std::vector<double> levels(points);
    for (int i = 0; i < points; ++i) levels[size_t(i)] = level(i);
    return levels;
}

QPointF left(const QRectF& plot, int k) { return {18, plot.bottom() - plot.height() * k / 4.0}; }
QPointF bottom(const QRectF& plot, int k) { return {plot.left() + plot.width() * k / 4.0, plot.bottom() + 16}; }

} // namespace

Picture picture(const RackEffect& effect, double rate, const QRectF& plot) {
    Picture p;
    const double midX = plot.center().x();
    switch (effect.kind) {
    case EffectKind::chorus:
    case EffectKind::flanger: {
        const double A = effect.value("depth"), B = effect.value("delay"), R = effect.value("rate");
        const double span = std::max(A + B + 2, 1.0);
        p.curves.push_back({Trace::pink, sweep([&](int i) { return (std::sin(2 * pi * i / 600) * A + B) / span; })});
        p.curves.push_back(
            {Trace::cyan, sweep([&](int i) { return (std::sin(2 * pi * i / 600 + pi / 2) * A + B) / span; })});
        p.labels.push_back({QString::asprintf("L / R \u00b7 cycle %.2f s", 1 / R), {midX, 12}});
        for (int k = 0; k <= 4; ++k) {
            p.labels.push_back({QString::asprintf("%.1f", span * k / 4), left(plot, k)});
            p.labels.push_back({QString::asprintf("%.2fs", (k / 4.0) / R), bottom(plot, k)});
        }
        p.labels.push_back({QStringLiteral("ms"), {18, 12}});
        break;
    }
    case EffectKind::tremolo: {
        const double A = effect.value("depth"), R = effect.value("rate");
        p.curves.push_back(
            {Trace::pink, sweep([&](int i) { return 1 + (A / -100) * (0.5 - 0.5 * std::cos(2 * pi * i / 600)); })});
        for (int k = 0; k <= 4; ++k) {
            p.labels.push_back({QString::asprintf("%.0f%%", 25.0 * k), left(plot, k)});
            p.labels.push_back({QString::asprintf("%.2fs", (k / 4.0) / R), bottom(plot, k)});
        }
        break;
    }
    case EffectKind::saturation: {
        p.curves.push_back({Trace::reference, sweep([](int i) { return i / 600.0; })});
        const double g = std::pow(10.0, effect.value("drive") / 20), m = effect.value("mix") / 100;
        p.curves.push_back({Trace::orange, sweep([&](int i) {
                                const double x = 2.0 * i / 600 - 1;
                                const double y = std::tanh(g * x) * m / std::tanh(g) + x * (1 - m);
                                return (y + 1) / 2;
                            })});
        for (int k = 0; k <= 4; ++k) {
            const double v = k * 0.5 - 1;
            p.labels.push_back({QString::asprintf("%.1f", v), bottom(plot, k)});
            p.labels.push_back({QString::asprintf("%.1f", v), left(plot, k)});
        }
        break;
    }
    case EffectKind::width:
        p.labels.push_back({QStringLiteral("MID"), {midX, 12}});
        p.labels.push_back({QStringLiteral("SIDE \u2212"), {plot.left(), plot.bottom() + 16}});
        p.labels.push_back({QStringLiteral("SIDE +"), {plot.right(), plot.bottom() + 16}});
        p.labels.push_back({QString::asprintf("%.0f%% WIDTH", effect.value("width")), {midX, plot.bottom() + 16}});
        break;
    case EffectKind::delay: {
        const double T = effect.value("time") / 1000, span = std::max(8 * T, 1.0);
        for (int k = 0; k <= 4; ++k) p.labels.push_back({QString::asprintf("%.2fs", span * k / 4), bottom(plot, k)});
        p.labels.push_back({QStringLiteral("0 dB"), {18, plot.top()}});
        p.labels.push_back({QStringLiteral("sil"), {18, plot.bottom()}});
        break;
    }
    case EffectKind::reverb: {
        const double D = effect.value("decay"), d = effect.value("damping") / 100, m = effect.value("mix") / 100;
        p.curves.push_back({Trace::cyan, sweep([](int i) { return std::clamp(1 - i / 600.0, 0.0, 1.0); })});
        p.curves.push_back(
            {Trace::cyanFaint, sweep([&](int i) { return std::max(1 - (1 + 2 * d) * i / 600.0, 0.0); })});
        for (int k = 0; k <= 4; ++k) {
            p.labels.push_back({QString::asprintf("%.2fs", D * k / 4), bottom(plot, k)});
            p.labels.push_back({QString::number(-60 + 15 * k), left(plot, k)});
        }
        p.labels.push_back({QString::asprintf("WET %.0f%% \u00b7 DAMP %.0f%%", m * 100, d * 100), {midX, 12}});
        break;
    }
    default: {
        const double top = topFrequency(rate);
        const std::vector<Biquad> sections = characterFilters(effect, rate);
        const bool deesser = effect.kind == EffectKind::deesser;
        const double F = deesser ? effect.value("frequency") : 0, G = deesser ? effect.value("reduction") : 0;
        p.curves.push_back({Trace::accent, sweep([&](int i) {
                                const double f = 20 * std::pow(top / 20, i / 600.0);
                                double response = 0;
                                if (deesser)
                                    response = -G / (1 + std::pow(F / f, 8));
                                else if (!sections.empty())
                                    response = sectionsResponseDB(sections, f, rate);
                                return (response + 60) / 84;
                            })});
        for (int v : {-60, -36, -12, 0, 24})
            p.labels.push_back(
                {QString::number(v), {18, plot.bottom() - plot.height() * std::clamp((v + 60) / 84.0, 0.0, 1.0)}});
        for (double f : {20.0, 100.0, 1000.0, 10000.0, 20000.0}) {
            if (f > top) continue;
            const QString text = f < 1000 ? QString::asprintf("%.0f", f) : QString::asprintf("%.0fk", f / 1000);
            p.labels.push_back({text, {plot.left() + plot.width() * std::log(f / 20) / std::log(top / 20),
                                        plot.bottom() + 16}});
        }
        p.labels.push_back({QStringLiteral("dB / Hz"), {midX, 12}});
        break;
    }
    }
    return p;
}

std::vector<Tap> delayTaps(const RackEffect& effect, const QRectF& plot) {
    const double T = effect.value("time") / 1000, span = std::max(8 * T, 1.0);
    const double m = effect.value("mix") / 100, fb = effect.value("feedback") / 100;
    std::vector<Tap> taps;
    for (int h = 0; h <= 8; ++h)
        taps.push_back({h == 0 ? 1 - m : std::pow(fb, h - 1) * m, plot.left() + plot.width() * T * h / span});
    return taps;
}

QRectF widthEllipse(const RackEffect& effect, const QRectF& plot) {
    const double w = effect.value("width") / 200;
    return {plot.center().x() - plot.width() * w / 2, plot.top() + 8, std::max(plot.width() * w, 2.0),
            plot.height() - 16};
}

} // namespace CharacterPlotGeometry

} // namespace tq
