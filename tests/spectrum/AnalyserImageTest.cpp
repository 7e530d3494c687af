#include "main/spectrum/views/AnalyserImage.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tq {
namespace {

TEST(SpectrumImage, ShowsTheSpectrogramPixelForPixel) {
    std::vector<Samples> channels(1, Samples(48000));
    for (size_t i = 0; i < channels[0].size(); ++i)
        channels[0][i] = float(0.5 * std::sin(2 * M_PI * 3000 * double(i) / 48000));
    const SpectrumPixels pixels = spectrum(AudioClip::fromSamples(std::move(channels), 48000));
    const auto image = spectrumImage(pixels);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1200, 320));
    EXPECT_EQ(image->devicePixelRatio(), 1.0);
    for (int row = 0; row < 320; row += 3)
        for (int column = 0; column < 1200; column += 11) {
            const uint8_t* p = &pixels.bytes[(size_t(row) * 1200 + size_t(column)) * 4];
            ASSERT_EQ(image->pixel(column, row), qRgba(p[0], p[1], p[2], p[3])) << column << "," << row;
        }
}

TEST(SpectrumImage, RefusesBitmapsWhoseBytesDoNotFitTheirSize) {
    SpectrumPixels bad{std::vector<uint8_t>(100, 255), 10, 10};
    EXPECT_FALSE(spectrumImage(bad));
    EXPECT_FALSE(spectrumImage(SpectrumPixels{}));
    SpectrumPixels tiny{{1, 2, 3, 255}, 1, 1};
    ASSERT_TRUE(spectrumImage(tiny));
    EXPECT_EQ(spectrumImage(tiny)->pixel(0, 0), qRgba(1, 2, 3, 255));
}

} // namespace
} // namespace tq
