// Spatial formats: which channel counts fit, conversions between the ambisonic conventions, the
// first-order encoder and the stereo monitoring mix.
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/FileError.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tq::AudioClip;
using tq::SpatialFormat;

namespace {

// `count` channels of `frames` samples; channel c, frame i holds (c + 1) × 0.01 × (1 + i).
AudioClip ramp(size_t count, size_t frames = 3) {
    std::vector<tq::Samples> channels;
    for (size_t c = 0; c < count; ++c) {
        tq::Samples samples;
        for (size_t i = 0; i < frames; ++i)
            samples.push_back(float(c + 1) * 0.01f * float(1 + i));
        channels.push_back(samples);
    }
    return AudioClip::fromSamples(std::move(channels), 48000);
}

AudioClip mono(std::vector<float> samples) {
    return AudioClip::fromSamples({std::move(samples)}, 44100);
}

} // namespace

TEST(SpatialFormatFit, ChannelCountsEachFormatAccepts) {
    for (int64_t count : {0, 1, 2, 3, 4, 5, 8, 9, 10, 15, 16, 17, 32}) {
        const bool acn = count == 4 || count == 9 || count == 16;
        EXPECT_TRUE(tq::supportsChannels(SpatialFormat::discrete, count)) << count;
        EXPECT_EQ(tq::supportsChannels(SpatialFormat::sn3d, count), acn) << count;
        EXPECT_EQ(tq::supportsChannels(SpatialFormat::n3d, count), acn) << count;
        EXPECT_EQ(tq::supportsChannels(SpatialFormat::fuma, count), count == 4) << count;
    }
}

TEST(SpatialConversion, FumaToAcnReordersAndScalesW) {
    const AudioClip fuma = AudioClip::fromSamples({{0.1f}, {0.2f}, {0.3f}, {0.4f}}, 48000); // W X Y Z
    const AudioClip sn3d = tq::spatialConverted(fuma, SpatialFormat::fuma, SpatialFormat::sn3d);
    ASSERT_EQ(sn3d.channelCount(), 4u);
    EXPECT_NEAR(sn3d.channel(0)[0], 0.14142136, 1e-6);
    EXPECT_EQ(sn3d.channel(1)[0], 0.3f); // Y
    EXPECT_EQ(sn3d.channel(2)[0], 0.4f); // Z
    EXPECT_EQ(sn3d.channel(3)[0], 0.2f); // X

    const AudioClip n3d = tq::spatialConverted(fuma, SpatialFormat::fuma, SpatialFormat::n3d);
    EXPECT_EQ(n3d.channel(0)[0], 0.1f * 1.4142135f);
    EXPECT_EQ(n3d.channel(1)[0], 0.3f * 1.7320508f);
    EXPECT_EQ(n3d.channel(2)[0], 0.4f * 1.7320508f);
    EXPECT_EQ(n3d.channel(3)[0], 0.2f * 1.7320508f);
    EXPECT_EQ(n3d.rate, 48000);
}

TEST(SpatialConversion, ThirdOrderNormalisationRoundTrip) {
    const AudioClip sn3d = ramp(16);
    const AudioClip n3d = tq::spatialConverted(sn3d, SpatialFormat::sn3d, SpatialFormat::n3d);
    const float gains[] = {1,          1.7320508f, 1.7320508f, 1.7320508f, 2.236068f,  2.236068f,
                           2.236068f,  2.236068f,  2.236068f,  2.6457512f, 2.6457512f, 2.6457512f,
                           2.6457512f, 2.6457512f, 2.6457512f, 2.6457512f};
    for (size_t c = 0; c < 16; ++c)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(n3d.channel(c)[i], sn3d.channel(c)[i] * gains[c]) << c;
    const AudioClip back = tq::spatialConverted(n3d, SpatialFormat::n3d, SpatialFormat::sn3d);
    for (size_t c = 0; c < 16; ++c)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.channel(c)[i], sn3d.channel(c)[i], 1e-6) << c;

    // To itself: SN3D passes the very buffers through; the others come back within rounding.
    EXPECT_EQ(tq::spatialConverted(sn3d, SpatialFormat::sn3d, SpatialFormat::sn3d).channels, sn3d.channels);
    const AudioClip fuma = ramp(4);
    const AudioClip same = tq::spatialConverted(fuma, SpatialFormat::fuma, SpatialFormat::fuma);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(same.channel(c)[2], fuma.channel(c)[2], 1e-7);
}

TEST(SpatialConversion, RefusedCombinationsFailWithTheCorruptFileError) {
    struct Case {
        size_t channels;
        SpatialFormat from, to;
    };
    const Case refused[] = {
        {9, SpatialFormat::sn3d, SpatialFormat::fuma},     {16, SpatialFormat::n3d, SpatialFormat::fuma},
        {4, SpatialFormat::discrete, SpatialFormat::sn3d}, {4, SpatialFormat::sn3d, SpatialFormat::discrete},
        {5, SpatialFormat::fuma, SpatialFormat::sn3d},     {5, SpatialFormat::sn3d, SpatialFormat::n3d},
        {2, SpatialFormat::n3d, SpatialFormat::sn3d},
    };
    for (const Case& c : refused) {
        try {
            tq::spatialConverted(ramp(c.channels), c.from, c.to);
            ADD_FAILURE() << c.channels << " channels converted";
        } catch (const tq::FileError& error) {
            EXPECT_EQ(error.code(), tq::FileError::readCorruptFile);
        }
    }
}

TEST(SpatialEncoding, PointSourceDirections) {
    struct Case {
        double azimuth, elevation;
        float w, y, z, x;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 1},  {90, 0, 1, 1, 0, 0},   {-90, 0, 1, -1, 0, 0},
        {0, 90, 1, 0, 1, 0}, {180, 0, 1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const AudioClip encoded = tq::encodedFOA(mono({1, 0.5f}), c.azimuth, c.elevation);
        ASSERT_EQ(encoded.channelCount(), 4u);
        const float expected[] = {c.w, c.y, c.z, c.x};
        for (size_t ch = 0; ch < 4; ++ch) {
            EXPECT_NEAR(encoded.channel(ch)[0], expected[ch], 1e-7)
                << c.azimuth << "/" << c.elevation << " ch " << ch;
            EXPECT_NEAR(encoded.channel(ch)[1], 0.5f * expected[ch], 1e-7);
        }
        EXPECT_EQ(encoded.rate, 44100);
    }
}

TEST(SpatialEncoding, EncodeConvertAndDecodeRoundTrip) {
    // A source at 30° left, 20° up: through FuMa and N3D and back, its direction reads the same.
    const AudioClip source = mono({0.25f, -0.5f, 0.75f});
    const AudioClip encoded = tq::encodedFOA(source, 30, 20);
    const AudioClip fuma = tq::spatialConverted(encoded, SpatialFormat::sn3d, SpatialFormat::fuma);
    const AudioClip n3d = tq::spatialConverted(fuma, SpatialFormat::fuma, SpatialFormat::n3d);
    const AudioClip back = tq::spatialConverted(n3d, SpatialFormat::n3d, SpatialFormat::sn3d);
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(back.channel(c)[i], encoded.channel(c)[i], 1e-6) << c;
    const double w = back.channel(0)[2], y = back.channel(1)[2], z = back.channel(2)[2],
                 x = back.channel(3)[2];
    EXPECT_NEAR(std::atan2(y, x) * 180 / M_PI, 30, 1e-4);
    EXPECT_NEAR(std::asin(z / w) * 180 / M_PI, 20, 1e-4);
    EXPECT_NEAR(w, 0.75, 1e-7);
}

TEST(StereoMonitor, AmbisonicAndDiscreteMixes) {
    // Left source heard through the ±30° cardioids: three quarters left, one quarter right.
    const AudioClip left = tq::encodedFOA(mono({1}), 90, 0);
    const AudioClip heard = tq::stereoMonitor(left, SpatialFormat::sn3d);
    ASSERT_EQ(heard.channelCount(), 2u);
    EXPECT_NEAR(heard.channel(0)[0], 0.75, 1e-6);
    EXPECT_NEAR(heard.channel(1)[0], 0.25, 1e-6);
    // The same field declared FuMa is heard the same.
    const AudioClip fuma = tq::spatialConverted(left, SpatialFormat::sn3d, SpatialFormat::fuma);
    const AudioClip heardFuma = tq::stereoMonitor(fuma, SpatialFormat::fuma);
    EXPECT_NEAR(heardFuma.channel(0)[0], 0.75, 1e-6);

    // Five discrete channels: left the mean of 0, 2, 4; right the mean of 1, 3.
    const AudioClip five = ramp(5, 2);
    for (SpatialFormat format : {SpatialFormat::discrete, SpatialFormat::sn3d}) {
        const AudioClip mix = tq::stereoMonitor(five, format); // 5 channels are no ACN count
        ASSERT_EQ(mix.channelCount(), 2u);
        EXPECT_NEAR(mix.channel(0)[1], (0.02 + 0.06 + 0.10) / 3, 1e-7);
        EXPECT_NEAR(mix.channel(1)[1], (0.04 + 0.08) / 2, 1e-7);
        EXPECT_EQ(mix.frames(), 2);
    }
    const AudioClip six = ramp(6, 1);
    EXPECT_NEAR(tq::stereoMonitor(six, SpatialFormat::discrete).channel(1)[0], (0.02 + 0.04 + 0.06) / 3,
                1e-7);
    const AudioClip three = ramp(3, 1);
    EXPECT_NEAR(tq::stereoMonitor(three, SpatialFormat::discrete).channel(0)[0], (0.01 + 0.03) / 2, 1e-7);
    EXPECT_NEAR(tq::stereoMonitor(three, SpatialFormat::discrete).channel(1)[0], 0.02, 1e-7);

    // One and two channels pass untouched, whatever the declaration.
    for (size_t count : {1u, 2u}) {
        const AudioClip small = ramp(count);
        EXPECT_EQ(tq::stereoMonitor(small, SpatialFormat::fuma).channels, small.channels);
    }
}
