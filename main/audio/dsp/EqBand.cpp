// Parametric EQ band design: the one source of the EQ's coefficients for the offline render, the
// response graph and the live engine.
#include "main/audio/dsp/Biquad.hpp"

#include "main/audio/model/RackEffect.hpp"

#include <cmath>
#include <string>

namespace tq {

namespace {

std::string bandKey(int band, char suffix) {
    return "b" + std::to_string(band) + suffix;
}

// Whether band n is in use and switched on.
bool bandActive(const RackEffect& effect, int band) {
    const double count = std::trunc(effect.value("bands"));
    return double(band) < count && band >= 0 && effect.value(bandKey(band, 'e')) > 0;
}

int bandType(const RackEffect& effect, int band) {
    return int(std::trunc(effect.value(bandKey(band, 't'))));
}

// w for a band's frequency, limited to 0.45 of the rate.
double designAngle(const RackEffect& effect, int band, double rate) {
    return 2 * M_PI * std::min(effect.value(bandKey(band, 'f')), 0.45 * rate) / rate;
}

} // namespace

Biquad Biquad::eqBand(const RackEffect& effect, int band, double rate) {
    if (!bandActive(effect, band)) return identity();
    const int type = bandType(effect, band);
    if (type == 6) return identity();
    const double gain = effect.value(bandKey(band, 'g'));
    const double Q = effect.value(bandKey(band, 'q'));
    const double w = designAngle(effect, band, rate);
    const double c = std::cos(w), s = std::sin(w);
    const double alpha = s / (2 * Q);
    const double A = std::pow(10.0, gain / 40);
    const double rootA = std::sqrt(A);

    double b0, b1, b2, a0, a1, a2;
    switch (type) {
    case 0:
        b0 = 1 + alpha * A;
        b1 = -2 * c;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * c;
        a2 = 1 - alpha / A;
        break;
    case 1:
        b0 = A * ((A + 1) - (A - 1) * c + 2 * rootA * alpha);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - 2 * rootA * alpha);
        a0 = (A + 1) + (A - 1) * c + 2 * rootA * alpha;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - 2 * rootA * alpha;
        break;
    case 2:
        b0 = A * ((A + 1) + (A - 1) * c + 2 * rootA * alpha);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - 2 * rootA * alpha);
        a0 = (A + 1) - (A - 1) * c + 2 * rootA * alpha;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - 2 * rootA * alpha;
        break;
    case 3:
        b0 = 1;
        b1 = -2 * c;
        b2 = 1;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    case 4:
        b0 = (1 + c) / 2;
        b1 = -(1 + c);
        b2 = (1 + c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    default: // 5, and any type without a section of its own
        b0 = (1 - c) / 2;
        b1 = 1 - c;
        b2 = (1 - c) / 2;
        a0 = 1 + alpha;
        a1 = -2 * c;
        a2 = 1 - alpha;
        break;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

std::vector<Biquad> Biquad::eqBandFilters(const RackEffect& effect, int band, double rate) {
    if (!bandActive(effect, band)) return {identity()};
    const int type = bandType(effect, band);
    if (type < 7) return {eqBand(effect, band, rate)};
    const int k = type <= 8 ? 2 : 4;
    const bool highPass = type == 7 || type == 9;
    const double Q = effect.value(bandKey(band, 'q'));
    const double w = designAngle(effect, band, rate);
    const double c = std::cos(w), s = std::sin(w);
    std::vector<Biquad> sections;
    sections.reserve(size_t(k));
    for (int i = 0; i < k; ++i) {
        const double m = i == k - 1 ? Q / 0.7071067811865476 : 1.0;
        const double Qi = m / (2 * std::cos((2 * i + 1) * M_PI / (4 * k)));
        const double alpha = s / (2 * Qi);
        const double a0 = 1 + alpha;
        Biquad f;
        f.b0 = f.b2 = (highPass ? (1 + c) / 2 : (1 - c) / 2) / a0;
        f.b1 = highPass ? -2 * f.b0 : 2 * f.b0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        sections.push_back(f);
    }
    return sections;
}

} // namespace tq
