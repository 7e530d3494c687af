#include "main/musical/PitchDetection.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tq {

namespace {
constexpr double kMinimumSeconds = 0.08;
constexpr double kWindowSeconds = 0.25;
constexpr double kTargetRate = 8000;
constexpr double kSilence = 0.00001;
constexpr double kLowest = 40;
constexpr double kHighest = 1200;
constexpr double kClarity = 0.8;
constexpr double kAcceptance = 0.98;
constexpr double kFlat = 0.000000000001;
constexpr double kEnergyFloor = 1e-30;
} // namespace

std::optional<double> detectedPitch(const AudioClip& clip) {
    const std::int64_t frames = clip.frames();
    if (!(clip.rate > 0) || !std::isfinite(clip.rate)) return std::nullopt;
    if (frames < std::int64_t(kMinimumSeconds * clip.rate) || frames == 0) return std::nullopt;
    const std::int64_t step = std::max<std::int64_t>(1, std::int64_t(clip.rate / kTargetRate));
    const std::int64_t window = std::min<std::int64_t>(std::int64_t(kWindowSeconds * clip.rate), frames);
    if (window <= 0) return std::nullopt;

    // The loudest window: the first of equal ones, over every channel.
    double bestEnergy = 0;
    std::size_t bestChannel = 0;
    std::int64_t bestStart = 0;
    for (std::size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& samples = clip.channel(c);
        if (std::int64_t(samples.size()) < frames) continue;
        for (std::int64_t s = 0; s <= frames - window; s += window) {
            double energy = 0;
            for (std::int64_t i = s; i < s + window; i += step)
                energy += double(samples[std::size_t(i)]) * double(samples[std::size_t(i)]);
            if (energy > bestEnergy) {
                bestEnergy = energy;
                bestChannel = c;
                bestStart = s;
            }
        }
    }
    if (!(bestEnergy > kSilence)) return std::nullopt;

    const Samples& samples = clip.channel(bestChannel);
    std::vector<double> x;
    for (std::int64_t i = bestStart; i < bestStart + window; i += step)
        x.push_back(double(samples[std::size_t(i)]));
    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= double(x.size());
    for (double& v : x)
        v -= mean;

    const std::int64_t n = std::int64_t(x.size());
    const double reduced = clip.rate / double(step);
    const std::int64_t shortest = std::max<std::int64_t>(2, std::int64_t(reduced / kHighest));
    const std::int64_t longest = std::min<std::int64_t>(n / 2, std::int64_t(reduced / kLowest));
    if (shortest + 2 >= longest) return std::nullopt;

    std::vector<double> r(std::size_t(longest + 1), 0.0);
    double peak = -1;
    for (std::int64_t lag = shortest; lag <= longest; ++lag) {
        double sum = 0, a = 0, b = 0;
        for (std::int64_t i = 0; i < n - lag; ++i) {
            const double u = x[std::size_t(i)], v = x[std::size_t(i + lag)];
            sum += u * v;
            a += u * u;
            b += v * v;
        }
        r[std::size_t(lag)] = sum / std::sqrt(std::max(a * b, kEnergyFloor));
        peak = std::max(peak, r[std::size_t(lag)]);
    }
    if (!(peak > kClarity)) return std::nullopt;

    for (std::int64_t lag = shortest + 1; lag <= longest - 1; ++lag) {
        const double here = r[std::size_t(lag)];
        const double before = r[std::size_t(lag - 1)], after = r[std::size_t(lag + 1)];
        if (here >= kAcceptance * peak && here > before && here >= after) {
            const double d = before - 2 * here + after;
            double delta = 0;
            if (std::fabs(d) > kFlat) delta = std::clamp(0.5 * (before - after) / d, -0.5, 0.5);
            return reduced / (double(lag) + delta);
        }
    }
    return std::nullopt;
}

QString noteName(int note) {
    static const char* const names[] = {"C", "C♯", "D", "D♯", "E", "F", "F♯", "G", "G♯", "A", "A♯", "B"};
    int index = note % 12;
    if (index < 0) index += 12;
    const int octave = note / 12 - 1;
    return QString::fromUtf8(names[index]) + QString::number(octave);
}

double Tuning::position(double hz) const {
    return 69 + 12 * std::log2(hz / reference);
}

int Tuning::nearestNote(double hz) const {
    return int(std::lround(position(hz)));
}

double Tuning::deviation(double hz) const {
    return (position(hz) - double(nearestNote(hz))) * 100;
}

double Tuning::frequency(int note) const {
    return reference * std::pow(2.0, double(note - 69) / 12);
}

double Tuning::centsTo(double hz, int note) const {
    return 1200 * std::log2(frequency(note) / hz);
}

QString Tuning::label(double hz) const {
    return QString::asprintf("%.2f Hz · ", hz) + noteName(nearestNote(hz)) +
           QString::asprintf(" · %+.1f cents", deviation(hz));
}

} // namespace tq
