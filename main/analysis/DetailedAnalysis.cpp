#include "main/analysis/DetailedAnalysis.hpp"

#include "main/analysis/LevelBins.hpp"
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/dsp/Transform.hpp"
#include "main/loudness/SideBySide.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr double kFloor = 1e-15;
// Below this many samples a second thread costs more than it saves.
constexpr int64_t kSideBySideSamples = 1 << 20;

// dB of a linear quantity, -300 below the floor (a NaN passes through).
double levelDB(double value) {
    return value < kFloor ? -300 : 20 * std::log10(value);
}

// Percent of `count` in `total`; 0 of nothing.
double percent(double count, int64_t total) {
    return total > 0 ? 100 * count / double(total) : 0;
}

struct Statistics {
    ChannelAnalysis channel;
    std::array<double, levelBinCount> histogram{};
};

Statistics channelStatistics(const Samples& x, double rate, double offset, int64_t frames) {
    const LevelBinTable& bins = levelBinTable();
    std::array<int64_t, levelBinCount> counts{};
    double largest = 0, sum = 0, squares = 0;
    size_t peakIndex = 0;
    int64_t clipped = 0, run = 0, longest = 0, quiet = 0, crossings = 0;
    bool previousNegative = false;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const double sample = x[i];
        const double magnitude = std::fabs(sample);
        if (magnitude > largest) {
            largest = magnitude;
            peakIndex = i;
        }
        if (magnitude >= 1.0) {
            ++clipped;
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
        quiet += magnitude < 0.001;
        const bool negative = sample < 0;
        crossings += i > 0 && negative != previousNegative;
        previousNegative = negative;
        sum += sample;
        squares += sample * sample;
        ++counts[size_t(bins.bin(x[i]))];
    }

    Statistics result;
    ChannelAnalysis& c = result.channel;
    c.peak = 20 * std::log10(std::max(largest, kFloor));
    c.rms = n > 0 ? levelDB(std::sqrt(squares / double(n))) : -300;
    c.crest = c.peak - c.rms;
    c.dc = n > 0 ? sum / double(n) : 0;
    c.peakTime = double(peakIndex) / rate + offset;
    c.clipped = clipped;
    c.longestClip = longest;
    c.quietPercent = percent(double(quiet), int64_t(n));
    const double seconds = double(frames) / rate;
    c.crossingRate = frames > 0 ? double(crossings) / seconds : 0;
    for (size_t b = 0; b < counts.size(); ++b)
        result.histogram[b] = percent(double(counts[b]), int64_t(n));
    return result;
}

struct Spectrum {
    std::vector<double> dB;
    double dominant = 0;
    double centroid = 0;
};

// The averaged one-sided power spectrum of `x`, `windows` Hann windows spread from its start to
// its last full window.
Spectrum averagedSpectrum(const Samples& x, double rate, int64_t frames, const std::vector<double>& window,
                          double windowSum) {
    constexpr int size = DetailedAnalysis::fftSize;
    constexpr int bins = DetailedAnalysis::spectrumBins;
    const int64_t wanted = (frames + size - 1) / size;
    const int64_t windows = std::min<int64_t>(DetailedAnalysis::maximumWindows, std::max<int64_t>(1, wanted));
    const double span = double(std::max<int64_t>(0, frames - size));
    const double scale = double(windows) * (windowSum * windowSum);
    std::vector<double> power(bins, 0.0), re(size), im(size);
    const int64_t length = int64_t(x.size());
    for (int64_t j = 0; j < windows; ++j) {
        const int64_t start = windows == 1 ? 0 : int64_t(span * double(j) / double(windows - 1));
        for (int k = 0; k < size; ++k) {
            const int64_t index = start + k;
            re[size_t(k)] = index < length ? double(x[size_t(index)]) * window[size_t(k)] : 0.0;
            im[size_t(k)] = 0;
        }
        transform(re, im, false);
        for (int k = 0; k < bins; ++k) {
            const double gain = k == 0 || k == bins - 1 ? 1 : 2;
            power[size_t(k)] +=
                (re[size_t(k)] * re[size_t(k)] + im[size_t(k)] * im[size_t(k)]) * (gain * gain) / scale;
        }
    }

    Spectrum result;
    result.dB.resize(bins);
    double total = 0;
    for (int k = 0; k < bins; ++k) {
        result.dB[size_t(k)] = 10 * std::log10(std::max(power[size_t(k)], kFloor));
        total += power[size_t(k)];
    }
    if (total <= 1e-24) return result;
    int best = 1;
    for (int k = 2; k < bins; ++k)
        if (power[size_t(k)] > power[size_t(best)]) best = k;
    result.dominant = double(best) * rate / size;
    double centroid = 0;
    for (int k = 0; k < bins; ++k)
        centroid += (double(k) * rate / size) * power[size_t(k)] / total;
    result.centroid = centroid;
    return result;
}

} // namespace

WaveCharacter WaveCharacter::measure(const Samples& samples, double rate, const std::vector<double>& spectrum,
                                     double binHz) {
    WaveCharacter w;
    const size_t n = samples.size();
    if (n > 0) {
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        w.positive = *high;
        w.negative = *low;
    }
    const double largest = std::max(std::fabs(w.positive), std::fabs(w.negative));
    w.headroom = largest >= kFloor ? -(20 * std::log10(largest)) : 300;

    // 50 ms blocks; a rate with no whole block length (or none at all) takes single samples.
    const double blockLength = 0.05 * rate;
    const size_t block = std::isfinite(blockLength) && blockLength >= 1 ? size_t(blockLength) : 1;
    int64_t clipped = 0;
    double run = 0;
    std::vector<double> active;
    for (size_t start = 0; start < n; start += block) {
        const size_t end = std::min(n, start + block);
        double squares = 0;
        for (size_t i = start; i < end; ++i) {
            const double x = samples[i];
            clipped += std::fabs(x) >= 1.0;
            squares += x * x;
        }
        const double count = double(end - start);
        const double level = 20 * std::log10(std::max(std::sqrt(squares / count), kFloor));
        if (level < -60) {
            w.quietSeconds += count / rate;
            run += count / rate;
            w.longestQuiet = std::max(w.longestQuiet, run);
        } else {
            active.push_back(level);
            run = 0;
        }
    }
    w.clippedPercent = 100 * double(clipped) / double(std::max<size_t>(n, 1));
    if (!active.empty()) {
        std::sort(active.begin(), active.end());
        const double last = double(active.size() - 1);
        w.rmsSpread = active[size_t(std::floor(0.95 * last))] - active[size_t(std::floor(0.1 * last))];
    }

    const size_t bins = spectrum.size();
    std::vector<double> p(bins, 0.0);
    double total = 0;
    for (size_t k = 1; k < bins; ++k) {
        p[k] = spectrum[k] <= -149.9 ? 0 : std::pow(10.0, spectrum[k] / 10);
        total += p[k];
    }
    w.spectralValid = total > 1e-20;
    if (!w.spectralValid) return w;

    double centre = 0;
    for (size_t k = 0; k < bins; ++k)
        centre += (double(k) * binHz) * p[k] / total;
    double running = 0, entropy = 0, logs = 0, spread = 0, bandTotal = 0;
    bool rolled = false;
    std::array<double, 5> bands{};
    for (size_t k = 1; k < bins; ++k) {
        const double f = double(k) * binHz;
        running += p[k];
        if (!rolled && running >= 0.95 * total) {
            w.rolloff = f;
            rolled = true;
        }
        const double r = p[k] / total;
        if (r > 0) entropy -= r * std::log(r);
        logs += std::log(std::max(p[k], 1e-30));
        spread += r * (f - centre) * (f - centre);
        if (f >= 20) {
            const size_t band = f < 80 ? 0 : f < 250 ? 1 : f < 2000 ? 2 : f < 6000 ? 3 : 4;
            bands[band] += p[k];
            bandTotal += p[k];
        }
    }
    const double count = bins > 1 ? double(bins - 1) : 1;
    w.flatness = std::min(1.0, std::exp(logs / count) / (total / count));
    w.bandwidth = std::sqrt(spread);
    w.entropy = entropy / std::log(std::max(count, 2.0));
    if (bandTotal > 0)
        for (size_t b = 0; b < bands.size(); ++b)
            w.bands[b] = bands[b] * 100 / bandTotal;
    return w;
}

std::optional<StereoCharacter> StereoCharacter::measure(const AudioClip& clip) {
    if (clip.channelCount() != 2 || clip.frames() < 1) return std::nullopt;
    const Samples& left = clip.channel(0);
    const Samples& right = clip.channel(1);
    const size_t n = std::min(left.size(), right.size());
    double mid = 0, side = 0, l = 0, r = 0;
    for (size_t i = 0; i < n; ++i) {
        const double a = left[i], b = right[i];
        const double m = (a + b) / 2, s = (a - b) / 2;
        mid += m * m;
        side += s * s;
        l += a * a;
        r += b * b;
    }
    const double frames = double(clip.frames());
    StereoCharacter result;
    result.mid = levelDB(std::sqrt(mid / frames));
    result.side = levelDB(std::sqrt(side / frames));
    result.sidePercent = mid + side > 0 ? 100 * side / (mid + side) : 0;
    result.balance = levelDB(std::sqrt(l / frames)) - levelDB(std::sqrt(r / frames));
    return result;
}

DetailedAnalysis DetailedAnalysis::measure(const AudioClip& clip, const std::string& name, double offset) {
    DetailedAnalysis a;
    a.name = name;
    a.rate = clip.rate;
    a.frames = clip.frames();
    a.offset = offset;
    a.binHz = clip.rate / fftSize;

    std::vector<double> window(fftSize);
    double windowSum = 0;
    for (int k = 0; k < fftSize; ++k) {
        window[size_t(k)] = 0.5 - 0.5 * std::cos(2 * M_PI * k / (fftSize - 1));
        windowSum += window[size_t(k)];
    }

    const auto channelFigures = [&](const CancelTest&) {
        for (size_t c = 0; c < clip.channelCount(); ++c) {
            const Samples& x = clip.channel(c);
            Statistics stats = channelStatistics(x, clip.rate, offset, a.frames);
            a.channels.push_back(stats.channel);
            a.histogram.push_back(stats.histogram);
            Spectrum s = averagedSpectrum(x, clip.rate, a.frames, window, windowSum);
            a.character.push_back(WaveCharacter::measure(x, clip.rate, s.dB, a.binHz));
            a.spectrum.push_back(std::move(s.dB));
            a.dominant.push_back(s.dominant);
            a.centroid.push_back(s.centroid);
        }
        if (clip.channelCount() == 2) {
            const Samples& left = clip.channel(0);
            const Samples& right = clip.channel(1);
            const int64_t stride = a.frames >= 2000 ? a.frames / 2000 : 1;
            const int64_t usable = std::min<int64_t>({a.frames, int64_t(left.size()), int64_t(right.size())});
            for (int64_t i = 0; i < usable; i += stride)
                a.phase.push_back({left[size_t(i)], right[size_t(i)]});
        }
        a.stereo = StereoCharacter::measure(clip);
    };
    const auto loudness = [&](const CancelTest&) { a.loudness = AudioReport::measure(clip); };
    // Both only read the samples and fill fields of their own, so on long audio the loudness
    // report runs on a thread of its own beside the per-channel figures.
    const CancelTest never = [] { return false; };
    if (a.frames * int64_t(clip.channelCount()) >= kSideBySideSamples) {
        sideBySide(never, channelFigures, loudness);
    } else {
        channelFigures(never);
        loudness(never);
    }
    return a;
}

std::string DetailedAnalysis::csv() const {
    std::vector<std::string> lines;
    lines.reserve(size_t(spectrumBins) + 20);
    std::string quoted;
    for (char ch : name) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    lines.push_back("File,\"" + quoted + "\"");
    lines.push_back("Sample rate," + numberText(rate));
    lines.push_back("Frames," + std::to_string(frames));
    lines.push_back("Selection start seconds," + numberText(offset));
    lines.push_back("Integrated LUFS," +
                    (loudness.integrated ? numberText(*loudness.integrated) : "unavailable"));
    lines.push_back("Channel,Peak dBFS,RMS dBFS,Crest dB,DC percent,Peak time seconds,Clipped samples,"
                    "Longest clipped run samples,Quiet samples percent below -60 dBFS,Zero crossings per "
                    "second,Dominant FFT bin Hz,Power centroid Hz");
    for (size_t c = 0; c < channels.size(); ++c) {
        const ChannelAnalysis& ch = channels[c];
        std::string row = std::to_string(c + 1);
        for (double value : {ch.peak, ch.rms, ch.crest, ch.dc * 100, ch.peakTime})
            row += "," + numberText(value);
        row += "," + std::to_string(ch.clipped) + "," + std::to_string(ch.longestClip);
        for (double value : {ch.quietPercent, ch.crossingRate, dominant[c], centroid[c]})
            row += "," + numberText(value);
        lines.push_back(std::move(row));
    }

    std::string header = "Frequency Hz";
    for (size_t c = 0; c < channels.size(); ++c)
        header += ",Channel " + std::to_string(c + 1) + " spectrum dBFS";
    lines.push_back(std::move(header));
    for (int k = 0; k < spectrumBins; ++k) {
        std::string row = numberText(double(k) * binHz);
        for (const auto& values : spectrum)
            row += "," + numberText(values[size_t(k)]);
        lines.push_back(std::move(row));
    }

    lines.push_back("Channel,Positive peak,Negative peak,Headroom dB,Clipped percent,Quiet block seconds,"
                    "Longest quiet run seconds,Block RMS P95-P10 dB,Spectral bandwidth Hz,Rolloff 95 Hz,"
                    "Flatness,Entropy");
    for (size_t c = 0; c < character.size(); ++c) {
        const WaveCharacter& w = character[c];
        const std::string number = std::to_string(c + 1);
        std::string row = number;
        for (double value : {w.positive, w.negative, w.headroom, w.clippedPercent, w.quietSeconds,
                             w.longestQuiet, w.rmsSpread, w.bandwidth, w.rolloff, w.flatness, w.entropy})
            row += "," + numberText(value);
        lines.push_back(std::move(row));
        std::string bandRow =
            "Channel " + number + " energy percent (20-80 / 80-250 / 250-2k / 2k-6k / 6k-Nyquist)";
        for (double value : w.bands)
            bandRow += "," + numberText(value);
        lines.push_back(std::move(bandRow));
    }

    if (stereo) {
        lines.push_back("Mid RMS dBFS," + numberText(stereo->mid));
        lines.push_back("Side RMS dBFS," + numberText(stereo->side));
        lines.push_back("Side energy percent," + numberText(stereo->sidePercent));
        lines.push_back("L-R RMS balance dB," + numberText(stereo->balance));
    }

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

} // namespace tq
