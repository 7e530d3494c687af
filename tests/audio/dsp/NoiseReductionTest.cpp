#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/FrequencyAttenuation.hpp"
#include "main/audio/dsp/Transform.hpp"

#include "main/audio/dsp/FrequencyFrames.hpp"

#include "audio/dsp/DspTestSupport.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace tq {
namespace {

using test::clipOf;
using test::noise;
using test::sine;

// The mean power spectrum of sine-windowed 1024-point frames at the given starts.
std::vector<double> framePowers(const std::vector<const Samples*>& channels,
                                const std::vector<int64_t>& starts) {
    std::vector<double> sums(1024, 0.0);
    for (const Samples* s : channels)
        for (int64_t start : starts) {
            std::vector<double> re(1024, 0.0), im(1024, 0.0);
            for (int64_t j = 0; j < 1024; ++j)
                if (start + j < int64_t(s->size()))
                    re[size_t(j)] = double((*s)[size_t(start + j)]) * std::sin(M_PI * double(j) / 1024);
            transform(re, im, false);
            for (size_t k = 0; k < 1024; ++k)
                sums[k] += re[k] * re[k] + im[k] * im[k];
        }
    for (auto& v : sums)
        v /= double(channels.size() * starts.size());
    return sums;
}

TEST(DspNoisePrint, FramesHopHalfAFrameAndShortClipsGetOne) {
    const Samples a = noise(1000, 0.3, 51), b = noise(1000, 0.3, 52);
    const NoisePrint shortPrint = noisePrint(clipOf({a, b}, 44100));
    EXPECT_EQ(shortPrint.rate, 44100);
    EXPECT_EQ(shortPrint.power, framePowers({&a, &b}, {0}));

    const Samples c = noise(2048, 0.3, 53);
    EXPECT_EQ(noisePrint(clipOf({c}, 48000)).power, framePowers({&c}, {0, 512, 1024}));

    const NoisePrint none = noisePrint(AudioClip({}, 48000));
    EXPECT_EQ(none.power, std::vector<double>(1024, 0.0));
}

TEST(DspDenoise, RefusesPrintsOfAnotherRateOrSizeAndNoReduction) {
    const AudioClip clip = clipOf({noise(4000, 0.3, 54)}, 48000);
    const NoisePrint other = noisePrint(clipOf({noise(4000, 0.3, 55)}, 44100));
    EXPECT_TRUE(test::sameBuffers(denoised(clip, other, 12, 1), clip));
    NoisePrint wrongSize = noisePrint(clip);
    wrongSize.power.pop_back();
    EXPECT_TRUE(test::sameBuffers(denoised(clip, wrongSize, 12, 1), clip));
    EXPECT_TRUE(test::sameBuffers(denoised(clip, noisePrint(clip), 0, 1), clip));
    EXPECT_TRUE(test::sameBuffers(denoised(clip, noisePrint(clip), std::nan(""), 1), clip));
}

TEST(DspDenoise, NoiseBelowThePrintFallsToTheFloorAndToneSurvives) {
    const double rate = 48000;
    const Samples hiss = noise(24000, 0.1, 56);
    const NoisePrint print = noisePrint(clipOf({hiss}, rate));

    // Every bin is far below strength x print: every gain is the floor, so the whole clip (edges
    // included, as every sample lies in four frames) comes out scaled by it.
    const AudioClip reduced = denoised(clipOf({hiss}, rate), print, 12, 1e6);
    const double floor = std::pow(10.0, -12.0 / 20);
    for (size_t i = 0; i < hiss.size(); ++i)
        ASSERT_NEAR(reduced.channel(0)[i], hiss[i] * floor, 1e-6) << i;

    // A loud tone over the same hiss keeps its level while the hiss around it drops.
    Samples mix = sine(1000, rate, 24000, 0.5);
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] += hiss[i];
    const AudioClip cleaned = denoised(clipOf({mix}, rate), print, 30, 2);
    const Samples tone = sine(1000, rate, 24000, 0.5);
    double residual = 0, before = 0;
    for (size_t i = 2000; i < 22000; ++i) {
        residual += std::pow(cleaned.channel(0)[i] - tone[i], 2);
        before += std::pow(hiss[i], 2);
    }
    EXPECT_LT(residual, before * 0.25);
    EXPECT_NEAR(test::rms(cleaned.channel(0), 2000, 22000), 0.5 / std::sqrt(2.0), 0.02);
}

// Noise reduction as it first ran: every frame in turn over one channel, one accumulator per sample.
AudioClip denoisedInOnePass(const AudioClip& clip, const NoisePrint& print, double reduction,
                            double strength) {
    const double floor = std::pow(10.0, -reduction / 20);
    const auto window = spectral::sineWindow(1024);
    std::vector<double> re(1024), im(1024), gains(1024);
    const int64_t frames = clip.frames();
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        spectral::OverlapAdd sum(frames);
        for (int64_t start = -768;; start += 256) {
            spectral::windowedFrame(clip.channel(c).data(), frames, start, window, re, im);
            transform(re, im, false);
            for (size_t k = 0; k < 1024; ++k) {
                const double remaining =
                    1 - print.power[k] * strength / std::max(re[k] * re[k] + im[k] * im[k], 1e-20);
                gains[k] = std::max(floor, std::sqrt(remaining > 0 ? remaining : 0.0));
            }
            for (size_t k = 0; k < 1024; ++k) {
                const double smoothed =
                    (2 * gains[k] + gains[(k + 1023) % 1024] + gains[(k + 1) % 1024]) * 0.25;
                re[k] *= smoothed;
                im[k] *= smoothed;
            }
            transform(re, im, true);
            sum.add(start, re, window);
            if (!(start + 256 < frames)) break;
        }
        Samples out(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i)
            out[size_t(i)] = float(sum.at(i));
        result.channels[c] = std::make_shared<const Samples>(std::move(out));
    }
    return result;
}

TEST(DspDenoise, RangesOnThreadsGiveTheOnePassSamples) {
    const AudioClip print = test::musicLike(48000, 0.5, 0.05f);
    struct Case {
        const char* what;
        AudioClip clip;
        double reduction, strength;
    };
    Samples wild = noise(300000, 0.4, 61);
    wild[1000] = std::numeric_limits<float>::infinity();
    wild[200000] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"12 s of music, split on every thread", test::musicLike(48000, 12, 0.05f), 12, 1},
        {"a length off the hop, strong", clipOf({noise(777777, 0.2, 62)}, 48000), 30, 2.5},
        {"infinity and NaN", clipOf({wild, noise(300000, 0.1, 63)}, 48000), 6, 1},
        {"shorter than a frame", clipOf({noise(700, 0.3, 64)}, 48000), 12, 1},
        {"one sample", clipOf({Samples{0.5f}}, 48000), 12, 1},
        {"no samples", clipOf({Samples{}}, 48000), 12, 1},
    };
    const NoisePrint learned = noisePrint(print);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioClip got = denoised(c.clip, learned, c.reduction, c.strength);
        const AudioClip expected = denoisedInOnePass(c.clip, learned, c.reduction, c.strength);
        ASSERT_EQ(got.channelCount(), expected.channelCount());
        for (size_t ch = 0; ch < got.channelCount(); ++ch) {
            ASSERT_EQ(got.channel(ch).size(), expected.channel(ch).size());
            // Bit for bit, NaN included (an empty channel has no data to compare).
            if (got.channel(ch).empty()) continue;
            EXPECT_EQ(std::memcmp(got.channel(ch).data(), expected.channel(ch).data(),
                                  got.channel(ch).size() * sizeof(float)),
                      0);
        }
    }
    // Written to a float WAV and read back, the result is still the one-pass result.
    const AudioClip music = test::musicLike(48000, 12, 0.05f);
    const std::string file = ::testing::TempDir() + "tq-denoised.wav";
    denoised(music, learned, 12, 1).writeWav(file, true);
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_TRUE(in);
    std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
    EXPECT_EQ(sf_readf_float(in, interleaved.data(), info.frames), info.frames);
    sf_close(in);
    std::remove(file.c_str());
    const AudioClip expected = denoisedInOnePass(music, learned, 12, 1);
    ASSERT_EQ(info.channels, 2);
    ASSERT_EQ(info.frames, expected.frames());
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < size_t(info.frames); ++i)
            if (interleaved[2 * i + ch] != expected.channel(ch)[i]) {
                ADD_FAILURE() << "channel " << ch << ", sample " << i;
                break;
            }
}

TEST(DspSpectralAttenuation, GainIsLimitedAndZeroLeavesTheClip) {
    const AudioClip clip = clipOf({noise(20000, 0.3, 57), noise(20000, 0.3, 58)}, 48000);
    const TimeRange time{0.1, 0.3};
    const FrequencyRange band{1000, 3000};
    EXPECT_EQ(spectralAttenuated(clip, time, band, -100).channel(0),
              spectralAttenuated(clip, time, band, -60).channel(0));
    EXPECT_EQ(spectralAttenuated(clip, time, band, 12).channel(1),
              spectralAttenuated(clip, time, band, 6).channel(1));
    for (double gain : {0.0, std::nan(""), double(INFINITY)})
        EXPECT_TRUE(test::sameBuffers(spectralAttenuated(clip, time, band, gain), clip)) << gain;
    EXPECT_TRUE(
        test::sameBuffers(spectralAttenuated(AudioClip({}, 48000), time, band, -20), AudioClip({}, 48000)));
    // Non-finite band edges touch no bin: the audio passes through analysis and resynthesis only.
    const AudioClip nanBand = spectralAttenuated(clip, time, {std::nan(""), 3000}, -60);
    for (size_t i = 4800; i < 14400; i += 97)
        EXPECT_NEAR(nanBand.channel(0)[i], clip.channel(0)[i], 1e-6);
}

// Level of a steady tone after the box gain, relative to before, in dB (middle of the selection).
double toneChange(double frequency, const FrequencyRange& band, double gain) {
    const double rate = 48000;
    const AudioClip clip = clipOf({sine(frequency, rate, 48000, 0.5)}, rate);
    const AudioClip out = spectralAttenuated(clip, {0.25, 0.75}, band, gain);
    return 20 *
           std::log10(test::rms(out.channel(0), 20000, 28000) / test::rms(clip.channel(0), 20000, 28000));
}

TEST(DspSpectralAttenuation, BandEdgesTaper) {
    // 1000 ... 3000 Hz tapers over 200 Hz: full gain from 1200 to 2800 Hz, half way at 1100 Hz
    // (a tone spreads over a few bins, so the full gain is checked clear of the taper).
    EXPECT_NEAR(toneChange(2000, {1000, 3000}, -60), -60, 1.5);
    EXPECT_NEAR(toneChange(1400, {1000, 3000}, -60), -60, 3);
    EXPECT_NEAR(toneChange(1100, {1000, 3000}, -60), 20 * std::log10(1 + 0.5 * (0.001 - 1)), 1);
    EXPECT_NEAR(toneChange(5000, {1000, 3000}, -60), 0, 0.05);
    // A 100 Hz band at 48 kHz tapers over one bin (23.4375 Hz), so its middle takes the full gain.
    EXPECT_NEAR(toneChange(1050, {1000, 1100}, 6), 6, 0.5);
}

TEST(DspSpectralAttenuation, TimeEdgesFadeOverAtMostFiveMilliseconds) {
    const double rate = 48000;
    // A quarter-rate tone at 45 degrees never crosses zero on a sample, so every ratio is defined.
    const Samples s = sine(12000, rate, 96000, 0.5, M_PI / 4);
    const AudioClip clip = clipOf({s}, rate);
    struct Case {
        TimeRange time;
        int64_t fade;
    };
    for (const Case& c : {Case{{1.0, 1.0 + 10 / rate}, 5}, Case{{0.5, 1.5}, 240}}) {
        const FrameRange frames = clip.bounds(c.time);
        const Samples out = spectralAttenuated(clip, c.time, {1000, 20000}, -60).channel(0);
        for (int64_t i = frames.start - 50; i < frames.end + 50; ++i) {
            const size_t at = size_t(i);
            const double S = std::min({double(i - frames.start) / double(c.fade),
                                       double(frames.end - 1 - i) / double(c.fade), 1.0});
            if (i < frames.start || i >= frames.end) {
                ASSERT_EQ(out[at], s[at]) << i;
            } else {
                ASSERT_NEAR(out[at] / s[at], 0.001 * S + (1 - S), 2e-3) << i << " fade " << c.fade;
            }
        }
    }
}

} // namespace
} // namespace tq
