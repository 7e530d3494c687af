#include "main/effectpane/views/EQGeometry.hpp"

#include "main/studio/Studio.hpp"

#include <algorithm>
#include <cmath>

namespace tq::EQGeometry {

std::string bandKey(int band, char field) {
    return "b" + std::to_string(band) + field;
}

int bandCount(const RackEffect& effect) {
    return int(std::trunc(effect.value("bands")));
}

QColor bandColor(int band) {
    const double turn = band * 0.61803398875 + 0.56;
    return QColor::fromHsvF(float(turn - std::floor(turn)), 0.6f, 0.98f);
}

int bandPosition(const RackEffect& effect, int band) {
    const std::vector<int> order = effect.eqBandOrder();
    const auto found = std::find(order.begin(), order.end(), band);
    return found == order.end() ? band + 1 : int(found - order.begin()) + 1;
}

bool bandActive(const RackEffect& effect, int band) {
    return effect.value(bandKey(band, 'e')) > 0 && effect.value(bandKey(band, 't')) != 6;
}

QRectF plotArea(QSizeF size) {
    return {plotInset, plotInset, std::max(size.width() - 2 * plotInset, 1.0),
            std::max(size.height() - 2 * plotInset, 1.0)};
}

QPointF eqPointPosition(const RackEffect& effect, int band, const QRectF& plot) {
    const int type = int(std::trunc(effect.value(bandKey(band, 't'))));
    const double gain = type <= 2 ? effect.value(bandKey(band, 'g')) : 0;
    const double frequency = effect.value(bandKey(band, 'f'));
    return {plot.left() + plot.width() * std::log10(frequency / 20) / 3,
            plot.top() + plot.height() * (0.5 - gain / 48)};
}

std::optional<int> hitBand(const RackEffect& effect, QPointF point, const QRectF& plot) {
    std::optional<int> best;
    double bestDistance = 0;
    const int n = bandCount(effect);
    for (int i = 0; i < n; ++i) {
        const QPointF centre = eqPointPosition(effect, i, plot);
        const double distance = std::hypot(centre.x() - point.x(), centre.y() - point.y());
        if (distance > hitRadius) continue;
        // Strictly nearer only: on a tie the lower index, met first, stays.
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

RackEffect draggedPoint(const RackEffect& effect, const PointDrag& drag, QPointF delta, bool lockFrequency,
                        bool lockGain) {
    RackEffect edited = effect;
    if (drag.band < 0 || drag.band >= bandCount(effect)) return edited;
    const double w = drag.plot.width(), h = drag.plot.height();
    if (!(w > 0) || !(h > 0)) return edited;
    if (!lockFrequency) {
        const double f = drag.originFrequency * std::pow(1000.0, delta.x() / w);
        edited.values[bandKey(drag.band, 'f')] = std::max(20.0, std::min(20000.0, f));
    }
    if (!lockGain && effect.value(bandKey(drag.band, 't')) < 3) {
        const double g = drag.originGain - 48 * delta.y() / h;
        edited.values[bandKey(drag.band, 'g')] = std::max(-24.0, std::min(24.0, g));
    }
    return edited;
}

const RackEffect* findSlot(const Studio& studio, const Uuid& id) {
    return studio.rackSlot(id);
}

RackEffect slotOrDefault(const Studio& studio, const Uuid& id) {
    if (const RackEffect* slot = findSlot(studio, id)) return *slot;
    return RackEffect(EffectKind::parametric);
}

bool applyPointDrag(Studio& studio, const Uuid& id, const PointDrag& drag, QPointF delta, bool lockFrequency,
                    bool lockGain) {
    const std::vector<RackEffect>& rack = studio.rack();
    const auto found =
        std::find_if(rack.begin(), rack.end(), [&](const RackEffect& e) { return e.id == id; });
    if (found == rack.end()) return false;
    RackEffect edited = draggedPoint(*found, drag, delta, lockFrequency, lockGain);
    if (edited == *found) return false;
    std::vector<RackEffect> next = rack;
    next[size_t(found - rack.begin())] = std::move(edited);
    studio.setRack(next);
    return true;
}

ResponseColumns responseColumns(const QRectF& plot, double rate) {
    ResponseColumns columns;
    const int whole = int(plot.width());
    const size_t count = size_t(whole / 2 + 1);
    for (auto* list : {&columns.x, &columns.cos1, &columns.sin1, &columns.cos2, &columns.sin2})
        list->reserve(count);
    for (int x = 0; x <= whole; x += 2) {
        const double f = 20 * std::pow(1000.0, x / plot.width());
        const double w = 2 * M_PI * f / rate;
        columns.x.push_back(x);
        columns.cos1.push_back(std::cos(w));
        columns.sin1.push_back(std::sin(w));
        columns.cos2.push_back(std::cos(2 * w));
        columns.sin2.push_back(std::sin(2 * w));
    }
    return columns;
}

std::vector<double> responseDB(const ResponseColumns& columns, const std::vector<Biquad>& sections) {
    std::vector<double> db(columns.x.size(), 0.0);
    for (size_t i = 0; i < db.size(); ++i) {
        const double c1 = columns.cos1[i], s1 = columns.sin1[i], c2 = columns.cos2[i], s2 = columns.sin2[i];
        double sum = 0;
        for (const Biquad& b : sections) {
            const double nr = b.b0 + b.b1 * c1 + b.b2 * c2, ni = b.b1 * s1 + b.b2 * s2;
            const double dr = 1 + b.a1 * c1 + b.a2 * c2, di = b.a1 * s1 + b.a2 * s2;
            const double m = std::sqrt((nr * nr + ni * ni) / std::max(dr * dr + di * di, 1e-20));
            sum += 20 * std::log10(std::max(m, 1e-12));
        }
        db[i] = sum;
    }
    return db;
}

std::vector<QPointF> responsePoints(const ResponseColumns& columns, const std::vector<double>& db,
                                    const QRectF& plot) {
    std::vector<QPointF> points;
    points.reserve(db.size());
    for (size_t i = 0; i < db.size() && i < columns.x.size(); ++i)
        points.emplace_back(plot.left() + columns.x[i], plot.top() + plot.height() * (0.5 - db[i] / 48));
    return points;
}

std::vector<QLineF> gridLines(const QRectF& plot) {
    std::vector<QLineF> lines;
    for (int k = 0; k <= 4; ++k) {
        const double y = plot.top() + plot.height() * k / 4;
        lines.emplace_back(plot.left(), y, plot.right(), y);
    }
    const double l5 = std::log10(5.0);
    for (double d : {0.0, l5, 1 + l5, 2 + l5, 3.0}) {
        const double x = plot.left() + plot.width() * d / 3;
        lines.emplace_back(x, plot.top(), x, plot.bottom());
    }
    return lines;
}

} // namespace tq::EQGeometry
