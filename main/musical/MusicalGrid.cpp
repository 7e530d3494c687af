#include "main/musical/MusicalGrid.hpp"

#include "main/audio/model/KeyedContainer.hpp"

#include <cmath>
#include <limits>

namespace tq {

namespace {

// Beyond this many steps from the origin a double no longer tells neighbouring steps apart.
constexpr double kStepLimit = 4503599627370496.0; // 2^52

// The label of a time `rel` seconds after the origin.
QString labelAfterOrigin(const MusicalGrid& grid, double rel) {
    const double x = rel / grid.beatLength();
    // An invalid grid (no beats in a bar) has no labels rather than a division by zero.
    if (!(x >= 0) || !std::isfinite(x) || x >= kStepLimit || grid.beats < 1) return QStringLiteral("—");
    const std::int64_t bar = std::int64_t(std::floor(x / double(grid.beats))) + 1;
    const std::int64_t beat = std::int64_t(std::floor(x)) % grid.beats + 1;
    return QString::number(bar) + QLatin1Char('.') + QString::number(beat);
}

} // namespace

bool MusicalGrid::valid() const {
    if (!(bpm <= 400 && bpm >= 20 && std::isfinite(bpm))) return false;
    if (!(beats - 1 >= 0 && beats - 1 <= 15)) return false;
    if (denominator != 2 && denominator != 4 && denominator != 8 && denominator != 16) return false;
    switch (division) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
        break;
    default:
        return false;
    }
    if (!(origin >= 0 && std::isfinite(origin) && origin <= 600)) return false;
    if (!(swing >= 0 && std::isfinite(swing) && swing <= 0.66)) return false;
    return true;
}

double MusicalGrid::nearest(double time) const {
    const double step = 60 / bpm * 4 / double(division);
    const double rounded = std::round((time - origin) / step);
    if (!(std::fabs(rounded) < kStepLimit)) return time;
    const std::int64_t n = std::int64_t(rounded);
    double best = time;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::int64_t k = n - 2; k <= n + 2; ++k) {
        double candidate = double(k) * step + origin;
        if (k & 1) candidate += swing * step;
        const double distance = std::fabs(candidate - time);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

QString MusicalGrid::label(double time) const {
    return labelAfterOrigin(*this, time - origin);
}

std::vector<GridTick> MusicalGrid::ticks(double from, double to, double width) const {
    std::vector<GridTick> result;
    if (!valid() || !(to > from) || !(width > 0)) return result;
    const double beat = beatLength();
    const double bar = barLength();
    const double secondsPerPoint = (to - from) / width;
    double spacing = beat;
    if (beat / secondsPerPoint < 35) spacing = bar;
    while (spacing / secondsPerPoint < 60)
        spacing *= 2;
    const double first = std::max(0.0, std::ceil((from - origin) / spacing));
    const double last = std::floor((to - origin) / spacing);
    if (!(last >= first) || last - first > 999) return result;
    for (double i = first; i <= last; i += 1) {
        const double time = i * spacing + origin;
        const double rel = time - origin;
        const double bars = rel / bar;
        result.push_back({time, std::fabs(bars - std::round(bars)) <= 0.00001, labelAfterOrigin(*this, rel)});
    }
    return result;
}

void MusicalGrid::encode(KeyedContainer& container) const {
    container.setNumber("bpm", bpm);
    container.setInteger("beats", beats);
    container.setInteger("denominator", denominator);
    container.setInteger("division", division);
    container.setNumber("origin", origin);
    container.setBool("enabled", enabled);
    container.setBool("snap", snap);
    container.setNumber("swing", swing);
}

MusicalGrid MusicalGrid::decode(const KeyedContainer& container) {
    MusicalGrid grid;
    grid.bpm = container.getNumber("bpm");
    grid.beats = container.getInteger("beats");
    grid.denominator = container.getInteger("denominator");
    grid.division = container.getInteger("division");
    grid.origin = container.getNumber("origin");
    grid.enabled = container.getBool("enabled");
    grid.snap = container.getBool("snap");
    grid.swing = container.getNumber("swing");
    return grid;
}

} // namespace tq
