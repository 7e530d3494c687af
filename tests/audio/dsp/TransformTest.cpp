#include "main/audio/dsp/Transform.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AnalyserPixels.hpp"

#include "audio/dsp/DspTestSupport.hpp"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <random>

namespace tq {
namespace {

using test::clipOf;

std::vector<double> randomSignal(size_t n, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<double> v(n);
    for (auto& x : v)
        x = uniform(engine);
    return v;
}

TEST(DspTransform, RoundTripAndImpulse) {
    const std::vector<double> re0 = randomSignal(1024, 1), im0 = randomSignal(1024, 2);
    std::vector<double> re = re0, im = im0;
    transform(re, im, false);
    transform(re, im, true);
    for (size_t i = 0; i < 1024; ++i) {
        ASSERT_NEAR(re[i], re0[i], 1e-13) << i;
        ASSERT_NEAR(im[i], im0[i], 1e-13) << i;
    }
    std::vector<double> pr(1024, 0.0), pi(1024, 0.0);
    pr[0] = 1;
    transform(pr, pi, false);
    for (size_t k = 0; k < 1024; ++k) {
        ASSERT_EQ(pr[k], 1.0) << k;
        ASSERT_EQ(pi[k], 0.0) << k;
    }
    std::vector<double> one = {3.5}, zero = {-1};
    transform(one, zero, true);
    EXPECT_EQ(one[0], 3.5);
    EXPECT_EQ(zero[0], -1);
}

TEST(DspTransform, AgreesWithFftw) {
    for (int n : {2, 1024, 2048, 4096}) {
        const std::vector<double> re0 = randomSignal(size_t(n), 3), im0 = randomSignal(size_t(n), 4);
        fftwf_complex* buffer = fftwf_alloc_complex(size_t(n));
        for (int i = 0; i < n; ++i) {
            buffer[i][0] = float(re0[size_t(i)]);
            buffer[i][1] = float(im0[size_t(i)]);
        }
        fftwf_plan plan = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
        fftwf_execute(plan);
        // Our input is the float-rounded signal too, so only FFTW's single-precision rounding differs.
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            re[size_t(i)] = double(float(re0[size_t(i)]));
            im[size_t(i)] = double(float(im0[size_t(i)]));
        }
        transform(re, im, false);
        const double tolerance = 2e-6 * std::sqrt(double(n)) * std::log2(double(n));
        for (int k = 0; k < n; ++k) {
            ASSERT_NEAR(re[size_t(k)], buffer[k][0], tolerance) << n << " bin " << k;
            ASSERT_NEAR(im[size_t(k)], buffer[k][1], tolerance) << n << " bin " << k;
        }
        fftwf_destroy_plan(plan);
        fftwf_free(buffer);
    }
}

TEST(DspTransform, RefusesLengthsItCannotTransform) {
    std::vector<double> re(1000, 0.0), im(1000, 0.0);
    EXPECT_THROW(transform(re, im, false), PluginError);
    std::vector<double> r8(8, 1.0), i4(4, 0.0);
    EXPECT_THROW(transform(r8, i4, false), PluginError);
    EXPECT_EQ(r8, std::vector<double>(8, 1.0));
    std::vector<double> none;
    EXPECT_THROW(transform(none, none, false), PluginError);
}

// Colour of a pixel.
std::array<int, 4> pixel(const SpectrumPixels& p, int column, int row) {
    const size_t at = (size_t(row) * size_t(p.width) + size_t(column)) * 4;
    return {p.bytes[at], p.bytes[at + 1], p.bytes[at + 2], p.bytes[at + 3]};
}

TEST(DspSpectrum, EmptyClipsDrawTheQuietestColour) {
    for (const AudioClip& clip :
         {AudioClip(), clipOf({Samples{}}, 44100), clipOf({Samples(5000, 0.0f)}, 0)}) {
        const SpectrumPixels p = spectrum(clip);
        ASSERT_EQ(p.width, 1200);
        ASSERT_EQ(p.height, 320);
        ASSERT_EQ(p.bytes.size(), 1536000u);
        for (size_t i = 0; i < p.bytes.size(); i += 4)
            ASSERT_EQ((std::array<int, 4>{p.bytes[i], p.bytes[i + 1], p.bytes[i + 2], p.bytes[i + 3]}),
                      (std::array<int, 4>{9, 15, 20, 255}))
                << i;
    }
}

TEST(DspSpectrum, FullScaleSineOnARowsBinDrawsTheLoudestStop) {
    const double rate = 44100;
    const int64_t frames = 44100 * 2;
    // Row 0 shows bin 1023 (22050 Hz would be bin 1024) and row 319 bin 1 (20 Hz would be bin 0).
    struct Case {
        int row, bin;
    };
    for (const Case& c :
         {Case{0, 1023}, Case{319, 1}, Case{160, int(20 * std::pow(rate / 40, 159.0 / 319) * 2048 / rate)}}) {
        const double frequency = c.bin * rate / 2048;
        const SpectrumPixels p = spectrum(clipOf({test::sine(frequency, rate, frames)}, rate));
        for (int column = 30; column < 1170; column += 7) {
            const auto colour = pixel(p, column, c.row);
            // The window's gain makes a full-scale sine read a hair under 0 dB: within one unit.
            EXPECT_NEAR(colour[0], 255, 1) << c.row << " column " << column;
            EXPECT_NEAR(colour[1], 233, 1);
            EXPECT_NEAR(colour[2], 160, 1);
            EXPECT_EQ(colour[3], 255);
        }
    }
}

TEST(DspSpectrum, ColumnZeroIsCentredOnFrameZero) {
    // Sound only in frames 1024 ..< 2048: column 0 (frames -1024 ... 1023) sees none of it, column 11
    // (centred on frame 1100) does.
    Samples s(120000, 0.0f);
    const Samples tone = test::sine(1000, 48000, 1024);
    std::copy(tone.begin(), tone.end(), s.begin() + 1024);
    const SpectrumPixels p = spectrum(clipOf({s, s}, 48000));
    for (int row = 0; row < 320; ++row)
        ASSERT_EQ(pixel(p, 0, row), (std::array<int, 4>{9, 15, 20, 255})) << row;
    const int row1k = int(std::round(319 * (1 - std::log(1000.0 / 20) / std::log(48000.0 / 40))));
    EXPECT_GT(pixel(p, 11, row1k)[0], 200);
}

} // namespace
} // namespace tq
