#include "main/audio/dsp/AnalyserPixels.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include "main/audio/dsp/Transform.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tq {

namespace {

constexpr int kSize = 2048;

constexpr std::array<std::array<double, 3>, 6> kStops = {{
    {9, 15, 20},
    {38, 26, 51},
    {101, 46, 86},
    {181, 85, 91},
    {235, 153, 97},
    {255, 233, 160},
}};

// The bin a row shows; a rate that is not a positive number still lands on a valid bin.
int rowBin(int row, double rate) {
    const double f = 20 * std::pow(rate / 40, 1 - double(row) / 319);
    const double bin = f * kSize / rate;
    if (!(bin >= 1)) return 1;
    if (bin >= 1023) return 1023;
    return int(bin);
}

} // namespace

SpectrumPixels spectrum(const AudioClip& given) {
    const AudioClip clip = frameAligned(given);
    const int width = SpectrumPixels::kWidth, height = SpectrumPixels::kHeight;
    SpectrumPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.bytes.assign(size_t(width) * height * 4, 0);

    std::array<int, SpectrumPixels::kHeight> bins;
    for (int i = 0; i < height; ++i)
        bins[size_t(i)] = rowBin(i, clip.rate);
    std::vector<double> window(kSize);
    for (int k = 0; k < kSize; ++k)
        window[size_t(k)] = 0.5 - 0.5 * std::cos(2 * M_PI * k / (kSize - 1));

    const int64_t frames = clip.frames();
    const size_t channelCount = clip.channelCount();
    std::vector<double> re(kSize), im(kSize);
    for (int c = 0; c < width; ++c) {
        const int64_t h = int64_t(double(c) / width * double(frames));
        for (int k = 0; k < kSize; ++k) {
            const int64_t v = h + k - kSize / 2;
            double value = 0;
            if (channelCount > 0 && v >= 0 && v < frames) {
                double sum = 0;
                for (size_t ch = 0; ch < channelCount; ++ch)
                    sum += clip.channel(ch)[size_t(v)];
                value = sum / double(channelCount);
            }
            re[size_t(k)] = value * window[size_t(k)];
            im[size_t(k)] = 0;
        }
        transform(re, im, false);
        for (int i = 0; i < height; ++i) {
            const size_t bin = size_t(bins[size_t(i)]);
            const double m = std::sqrt(re[bin] * re[bin] + im[bin] * im[bin]);
            const double db = 20 * std::log10(m / 512 + 1e-10);
            // Written so that a NaN sample lands on the quietest stop rather than an undefined index.
            const double q = (db + 90) / 90;
            const double p = 5 * (q > 0 ? std::min(q, 1.0) : 0.0);
            const int s = std::min(int(p), 4);
            const double t = p - s;
            uint8_t* pixel = &pixels.bytes[(size_t(i) * width + size_t(c)) * 4];
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = uint8_t(kStops[size_t(s)][size_t(channel)] * (1 - t) +
                                         kStops[size_t(s) + 1][size_t(channel)] * t);
            pixel[3] = 255;
        }
    }
    return pixels;
}

} // namespace tq
