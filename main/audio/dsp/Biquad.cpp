#include "main/audio/dsp/Biquad.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// Runs one section over [input, input + count) into output; the state starts at zero.
void runSection(const Biquad& f, const float* input, float* output, size_t count) {
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double x = input[i];
        const double y = f.b0 * x + s1;
        s1 = f.b1 * x - f.a1 * y + s2;
        s2 = f.b2 * x - f.a2 * y;
        output[i] = float(y);
    }
}

} // namespace

Samples Biquad::process(const Samples& input) const {
    Samples output(input.size());
    runSection(*this, input.data(), output.data(), input.size());
    return output;
}

double Biquad::magnitude(double frequency, double rate) const {
    const double w = 2 * M_PI * frequency / rate;
    const double c1 = std::cos(w), s1 = std::sin(w);
    const double c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    // e^(-jw) = cos w - j sin w
    const double nRe = b0 + b1 * c1 + b2 * c2;
    const double nIm = -(b1 * s1 + b2 * s2);
    const double dRe = 1 + a1 * c1 + a2 * c2;
    const double dIm = -(a1 * s1 + a2 * s2);
    const double numerator = nRe * nRe + nIm * nIm;
    const double denominator = dRe * dRe + dIm * dIm;
    return std::sqrt(numerator / std::max(denominator, 1e-20));
}

std::optional<std::vector<Channel>> Biquad::processChannelsCancellable(const std::vector<Channel>& channels,
                                                                       const CancelTest& cancelled) const {
    std::vector<Channel> result;
    result.reserve(channels.size());
    constexpr size_t kStride = 4096;
    for (const Channel& channel : channels) {
        if (cancelled()) return std::nullopt;
        const Samples& input = *channel;
        // Reserved, and grown run by run: zero-filling a whole long channel up front would be a
        // long stretch without a poll.
        auto output = std::make_shared<Samples>();
        output->reserve(input.size());
        double s1 = 0, s2 = 0;
        // Runs of 4096 samples keep the cancel test out of the inner loop.
        for (size_t begin = 0; begin < input.size(); begin += kStride) {
            if (cancelled()) return std::nullopt;
            const size_t end = std::min(input.size(), begin + kStride);
            output->resize(end);
            for (size_t i = begin; i < end; ++i) {
                const double x = input[i];
                const double y = b0 * x + s1;
                s1 = b1 * x - a1 * y + s2;
                s2 = b2 * x - a2 * y;
                (*output)[i] = float(y);
            }
        }
        if (cancelled()) return std::nullopt;
        result.push_back(std::move(output));
    }
    if (cancelled()) return std::nullopt;
    return result;
}

std::array<Biquad, 2> Biquad::kWeight(double rate) {
    std::array<Biquad, 2> sections;
    {
        const double K = std::tan(5284.078578647628 / rate);
        const double Q = 0.7071752369554196;
        const double Vh = 1.5848647011308556;
        const double Vb = 1.2587209302325617;
        const double a0 = 1 + K / Q + K * K;
        Biquad& f = sections[0];
        f.b0 = (Vh + Vb * K / Q + K * K) / a0;
        f.b1 = 2 * (K * K - Vh) / a0;
        f.b2 = (Vh - Vb * K / Q + K * K) / a0;
        f.a1 = 2 * (K * K - 1) / a0;
        f.a2 = (1 - K / Q + K * K) / a0;
    }
    {
        const double K = std::tan(119.8061151453059 / rate);
        const double Q = 0.5003270373238773;
        const double a0 = 1 + K / Q + K * K;
        Biquad& f = sections[1];
        f.b0 = 1;
        f.b1 = -2;
        f.b2 = 1;
        f.a1 = 2 * (K * K - 1) / a0;
        f.a2 = (1 - K / Q + K * K) / a0;
    }
    return sections;
}

} // namespace tq
