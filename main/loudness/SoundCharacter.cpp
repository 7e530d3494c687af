#include "main/loudness/SoundCharacter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace tq {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr int kSize = 8192;

} // namespace

bool CharacterProfile::wellFormed() const {
    if (!(std::isfinite(rate) && rate > 0)) return false;
    if (!(std::isfinite(duration) && duration >= 0)) return false;
    if (centers.empty() || relativeDB.size() != centers.size()) return false;
    for (size_t i = 0; i < centers.size(); ++i) {
        if (!(std::isfinite(centers[i]) && centers[i] > 0)) return false;
        if (!std::isfinite(relativeDB[i])) return false;
        for (size_t j = 0; j < i; ++j)
            if (centers[j] == centers[i]) return false;
    }
    return true;
}

nlohmann::ordered_json CharacterProfile::toJson() const {
    nlohmann::ordered_json json;
    json["rate"] = rate;
    json["duration"] = duration;
    json["centers"] = centers;
    json["relativeDB"] = relativeDB;
    json["activeWindows"] = activeWindows;
    json["sampledWindows"] = sampledWindows;
    json["occupiedBands"] = occupiedBands;
    if (reason) json["reason"] = *reason;
    return json;
}

CharacterProfile CharacterProfile::fromJson(const nlohmann::json& json) {
    CharacterProfile profile;
    profile.rate = json.at("rate").get<double>();
    profile.duration = json.at("duration").get<double>();
    profile.centers = json.at("centers").get<std::vector<double>>();
    profile.relativeDB = json.at("relativeDB").get<std::vector<double>>();
    profile.activeWindows = json.at("activeWindows").get<int64_t>();
    profile.sampledWindows = json.at("sampledWindows").get<int64_t>();
    profile.occupiedBands = json.at("occupiedBands").get<int64_t>();
    if (auto it = json.find("reason"); it != json.end() && !it->is_null())
        profile.reason = it->get<std::string>();
    return profile;
}

namespace SoundCharacter {

void fft(std::vector<double>& real, std::vector<double>& imaginary) {
    const size_t n = real.size();
    if (n < 2 || imaginary.size() != n) return;
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
    }
    for (size_t span = 2; span <= n; span <<= 1) {
        const double angle = -2 * std::numbers::pi / double(span);
        const double stepRe = std::cos(angle), stepIm = std::sin(angle);
        const size_t half = span / 2;
        for (size_t start = 0; start < n; start += span) {
            double wRe = 1, wIm = 0;
            for (size_t k = 0; k < half; ++k) {
                const size_t a = start + k, b = a + half;
                const double tRe = real[b] * wRe - imaginary[b] * wIm;
                const double tIm = real[b] * wIm + imaginary[b] * wRe;
                real[b] = real[a] - tRe;
                imaginary[b] = imaginary[a] - tIm;
                real[a] += tRe;
                imaginary[a] += tIm;
                const double nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
    }
}

CharacterProfile analyse(const std::vector<std::vector<float>>& channels, double rate,
                         const CancelTest& cancelled) {
    return analyse(std::vector<std::span<const float>>(channels.begin(), channels.end()), rate, cancelled);
}

CharacterProfile analyse(const std::vector<std::span<const float>>& channels, double rate,
                         const CancelTest& cancelled) {
    CharacterProfile profile;
    const size_t count = channels.size();
    const size_t n = count == 0 ? 0 : channels[0].size();
    profile.rate = rate;
    profile.duration = rate > 0 ? double(n) / rate : 0;

    bool accepted =
        std::isfinite(rate) && rate >= 8000 && rate <= 192000 && count >= 1 && count <= 8 && n >= kSize;
    for (const auto& channel : channels)
        accepted = accepted && channel.size() == n;
    if (!accepted) {
        profile.reason = "Unsupported rate, channel layout or insufficient samples.";
        return profile;
    }

    // Bands whose upper edge lies below Nyquist and whose lower edge is at least one bin.
    std::vector<std::pair<size_t, size_t>> bins; // half-open bin range of each kept band
    for (double c : centers) {
        if (!(rate / 2 > c * kSqrt2 && c / kSqrt2 >= rate / kSize)) continue;
        profile.centers.push_back(c);
        size_t first = kSize / 2, last = 0;
        for (size_t j = 0; j < size_t(kSize / 2); ++j) {
            const double f = double(j) * rate / kSize;
            if (c / kSqrt2 <= f && f < c * kSqrt2) {
                first = std::min(first, j);
                last = j + 1;
            }
        }
        bins.emplace_back(first, std::max(first, last));
    }
    const size_t bands = profile.centers.size();

    std::vector<double> window(kSize);
    for (size_t m = 0; m < size_t(kSize); ++m)
        window[m] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(m) / (kSize - 1));

    const size_t windows = std::min<size_t>(n / kSize, 48);
    std::vector<std::vector<double>> values(bands);
    std::vector<double> real(kSize), imaginary(kSize), power(bands);
    for (size_t k = 0; k < windows; ++k) {
        if (cancelled()) {
            profile.reason = "Analysis cancelled.";
            return profile;
        }
        const size_t start = n < 2 * size_t(kSize) ? 0 : (n - kSize) * k / (windows - 1);
        double energy = 0;
        std::fill(power.begin(), power.end(), 0.0);
        for (const auto& channel : channels) {
            for (size_t m = 0; m < size_t(kSize); ++m) {
                const double x = channel[start + m];
                if (!std::isfinite(x)) {
                    profile.reason = "Non-finite audio samples.";
                    return profile;
                }
                energy += x * x;
                real[m] = x * window[m];
                imaginary[m] = 0;
            }
            fft(real, imaginary);
            for (size_t b = 0; b < bands; ++b)
                for (size_t j = bins[b].first; j < bins[b].second; ++j)
                    power[b] += real[j] * real[j] + imaginary[j] * imaginary[j];
        }
        profile.sampledWindows = int64_t(k + 1);
        double total = 0;
        for (double p : power)
            total += p;
        if (energy / (double(count) * kSize) > 1e-10 && bands > 0 && total > 1e-20) {
            ++profile.activeWindows;
            for (size_t b = 0; b < bands; ++b)
                values[b].push_back(10 * std::log10(std::max(power[b] / total, 1e-12)));
        }
    }

    for (auto& list : values) {
        if (list.empty()) {
            profile.relativeDB.push_back(-120);
            continue;
        }
        std::sort(list.begin(), list.end());
        profile.relativeDB.push_back(list[list.size() / 2]);
    }
    profile.occupiedBands =
        std::count_if(profile.relativeDB.begin(), profile.relativeDB.end(), [](double v) { return v > -25; });
    if (profile.duration < 1)
        profile.reason = "Less than one second: collect more audio before suggesting corrections.";
    else if (profile.activeWindows <= 2)
        profile.reason = "Silence or too few active analysis windows.";
    else if (profile.occupiedBands < 4)
        profile.reason = "Narrow-band material: tonal shape may be intentional; correction withheld.";
    return profile;
}

namespace {

bool comparable(const CharacterProfile& a, const CharacterProfile& b) {
    return !a.reason && a.wellFormed() && !b.reason && b.wellFormed() && a.centers == b.centers &&
           a.relativeDB.size() == b.relativeDB.size();
}

std::string wordingFor(double c) {
    std::string text;
    if (c <= 125)
        text = "Low-frequency emphasis; may sound boomy";
    else if (c <= 500)
        text = "Low-mid emphasis; may sound thick or muddy";
    else if (c <= 2000)
        text = "Midrange emphasis; may sound forward";
    else if (c <= 8000)
        text = "Upper-mid emphasis; may sound bright or harsh";
    else
        text = "High-frequency emphasis; may sound airy or hissy";
    return text + " relative to this reference.";
}

} // namespace

std::vector<CharacterSuggestion> suggestions(const CharacterProfile& profile,
                                             const CharacterProfile& reference, double strength) {
    std::vector<CharacterSuggestion> list;
    if (!comparable(profile, reference) || !std::isfinite(strength)) return list;
    const double s = std::clamp(strength, 0.0, 1.0);
    for (size_t i = 0; i < profile.relativeDB.size(); ++i) {
        const double p = profile.relativeDB[i], r = reference.relativeDB[i];
        const double excess = p - r;
        if (!(r > -45 && p > -35 && std::isfinite(excess) && excess > 3 && s > 0)) continue;
        const double gain = s * excess < 3 ? -(s * excess) : -3.0;
        list.push_back({profile.centers[i], excess, gain, wordingFor(profile.centers[i])});
    }
    std::stable_sort(
        list.begin(), list.end(),
        [](const CharacterSuggestion& a, const CharacterSuggestion& b) { return a.excess > b.excess; });
    if (list.size() > 3) list.resize(3);
    return list;
}

std::optional<double> referenceDistance(const CharacterProfile& profile, const CharacterProfile& reference) {
    if (!comparable(profile, reference)) return std::nullopt;
    double sum = 0;
    int used = 0;
    for (size_t i = 0; i < reference.relativeDB.size(); ++i)
        if (reference.relativeDB[i] > -45) {
            sum += std::fabs(profile.relativeDB[i] - reference.relativeDB[i]);
            ++used;
        }
    if (used < 4) return std::nullopt;
    return sum / used;
}

} // namespace SoundCharacter

} // namespace tq
