#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"

#include "audio/dsp/DspTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <ebur128.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tq {
namespace {

using test::clipOf;
using test::CountingCancel;
using test::sine;

TEST(DspAudioReport, FullScaleSineReadsMinus3Lufs) {
    const Samples tone = sine(997, 48000, 48000 * 3);
    // Mono, and the same tone in one channel of a stereo clip, both read -3.01.
    for (const AudioClip& clip : {clipOf({tone}, 48000), clipOf({tone, Samples(tone.size(), 0.0f)}, 48000)}) {
        const AudioReport report = AudioReport::measure(clip);
        ASSERT_TRUE(report.integrated);
        EXPECT_NEAR(*report.integrated, -3.01, 0.01) << clip.channelCount();
        EXPECT_NEAR(report.peak, 0.0, 1e-6);
    }
    EXPECT_NEAR(AudioReport::measure(clipOf({tone}, 48000)).rms, -3.01, 0.01);
}

TEST(DspAudioReport, BlocksEndEvery100msAfterTheFirst400ms) {
    EXPECT_TRUE(AudioReport::measure(clipOf({sine(997, 48000, 19199)}, 48000)).momentary.empty());
    const AudioReport shortReport = AudioReport::measure(clipOf({sine(997, 48000, 19199)}, 48000));
    EXPECT_FALSE(shortReport.integrated);
    ASSERT_TRUE(shortReport.momentaryPlot);
    EXPECT_TRUE(shortReport.momentaryPlot->empty());

    // A click is first seen by the block that ends at or after it: ends are 19199, 23999 ... 47999.
    struct Case {
        size_t click;
        size_t firstLoud;
    };
    for (const Case& c : {Case{47999, 6}, Case{19199, 0}, Case{19200, 1}, Case{43200, 6}}) {
        Samples s(48000, 0.0f);
        s[c.click] = 1.0f;
        const AudioReport report = AudioReport::measure(clipOf({s}, 48000));
        ASSERT_EQ(report.momentary.size(), 7u);
        // Blocks before the click see exact digital silence; the filter's tail reaches later ones.
        for (size_t b = 0; b < c.firstLoud; ++b)
            EXPECT_NEAR(report.momentary[b], -300.691, 1e-9) << "click " << c.click << " block " << b;
        EXPECT_GT(report.momentary[c.firstLoud], -100) << "click " << c.click;
    }
}

TEST(DspAudioReport, SilenceAndLevels) {
    const AudioReport silent = AudioReport::measure(clipOf({Samples(48000, 0.0f)}, 48000));
    EXPECT_EQ(silent.peak, -300);
    EXPECT_EQ(silent.rms, -300);
    EXPECT_FALSE(silent.integrated);
    ASSERT_EQ(silent.momentary.size(), 7u);
    for (double m : silent.momentary)
        EXPECT_NEAR(m, -300.691, 1e-9);
    EXPECT_FALSE(silent.truePeak);

    // A damaged rate still gives the levels (and no undefined block arithmetic).
    for (double rate : {0.0, -1.0, std::nan(""), 1e300}) {
        const AudioReport odd = AudioReport::measure(clipOf({{0.5f, -0.25f}}, rate));
        EXPECT_NEAR(odd.peak, 20 * std::log10(0.5), 1e-12) << rate;
    }

    const AudioReport empty = AudioReport::measure(AudioClip());
    EXPECT_EQ(empty.peak, -300);
    EXPECT_TRUE(empty.dc.empty());
    EXPECT_FALSE(empty.momentaryPlot);

    // Clipping counts magnitudes of 1.0 and more; DC is each channel's mean.
    const AudioClip clip = clipOf({{1.0f, -1.0f, 0.99999994f, 0.5f}, {0.25f, 0.25f, 0.25f, 1.5f}}, 48000);
    const AudioReport report = AudioReport::measure(clip);
    EXPECT_EQ(report.clipped, 3);
    ASSERT_EQ(report.dc.size(), 2u);
    EXPECT_DOUBLE_EQ(report.dc[0], (1.0 - 1.0 + double(0.99999994f) + 0.5) / 4);
    EXPECT_DOUBLE_EQ(report.dc[1], 0.5625);
    EXPECT_NEAR(report.peak, 20 * std::log10(1.5), 1e-12);
}

TEST(DspAudioReport, CorrelationOfStereoPairs) {
    const Samples left = test::noise(24000, 0.5, 11);
    Samples negated = left;
    for (auto& v : negated)
        v = -v;
    EXPECT_DOUBLE_EQ(*AudioReport::measure(clipOf({left, left}, 48000)).correlation, 1.0);
    EXPECT_DOUBLE_EQ(*AudioReport::measure(clipOf({left, negated}, 48000)).correlation, -1.0);
    EXPECT_FALSE(AudioReport::measure(clipOf({left, Samples(left.size(), 0.0f)}, 48000)).correlation);
    EXPECT_FALSE(AudioReport::measure(clipOf({left}, 48000)).correlation);
}

TEST(DspAudioReport, MoreThanTwoChannelsGetLevelsOnly) {
    std::vector<Samples> six;
    for (unsigned c = 0; c < 6; ++c)
        six.push_back(test::noise(48000, 0.5, 20 + c));
    six[3][100] = -1.0f;
    const AudioReport report = AudioReport::measure(clipOf(six, 48000));
    EXPECT_GT(report.peak, -7);
    EXPECT_LT(report.rms, -5);
    EXPECT_EQ(report.dc.size(), 6u);
    EXPECT_EQ(report.clipped, 1);
    EXPECT_FALSE(report.integrated);
    EXPECT_TRUE(report.momentary.empty());
    EXPECT_FALSE(report.correlation);
    ASSERT_TRUE(report.momentaryPlot);
    EXPECT_TRUE(report.momentaryPlot->empty());
}

TEST(DspAudioReport, CancellationGivesNoReport) {
    const AudioClip one = clipOf({{0.5f}}, 48000);
    for (int at = 1; at <= 3; ++at) {
        CountingCancel cancel{0, at};
        EXPECT_FALSE(AudioReport::measureCancellable(one, cancel.test())) << at;
    }
    // First, every 4096 frames (0, 4096, 8192), last.
    CountingCancel counter;
    EXPECT_TRUE(AudioReport::measureCancellable(clipOf({Samples(9000, 0.1f)}, 48000), counter.test()));
    EXPECT_EQ(counter.calls, 5);
}

TEST(DspLoudnessProjection, KeepsEachRunsExtremesInOrder) {
    EXPECT_TRUE(LoudnessProjection::points({}, 240).empty());
    using Points = std::vector<std::pair<double, double>>;
    EXPECT_EQ(LoudnessProjection::points({-20}, 240), (Points{{0, -20}, {0, -20}}));
    // Runs of two: (max first, then min) keeps position order; equal values give the first.
    EXPECT_EQ(LoudnessProjection::points({-10, -30, -20, -20, -5}, 3),
              (Points{{0, -10}, {0.25, -30}, {0.5, -20}, {0.5, -20}, {1, -5}, {1, -5}}));
    std::vector<double> series(100000);
    for (size_t i = 0; i < series.size(); ++i)
        series[i] = -30 + 10 * std::sin(double(i) * 0.01);
    series[77777] = -2.0;
    const Points thinned = LoudnessProjection::points(series, 240);
    EXPECT_LE(thinned.size(), 480u);
    EXPECT_TRUE(std::any_of(thinned.begin(), thinned.end(), [](auto& p) { return p.second == -2.0; }));
}

// The measurement written out plainly, frame by frame, as a check on the fast loop's arithmetic.
struct PlainReport {
    double squares = 0, peak = 0;
    std::vector<double> momentary;
};

PlainReport plainMeasure(const AudioClip& clip) {
    const auto k = Biquad::kWeight(clip.rate);
    const size_t channels = clip.channelCount();
    std::vector<std::array<double, 4>> state(channels, {0, 0, 0, 0});
    const int64_t block = int64_t(0.4 * clip.rate), hop = std::max<int64_t>(1, int64_t(0.1 * clip.rate));
    const int64_t ringLength = std::max<int64_t>(block, 1);
    std::vector<double> ring(size_t(ringLength), 0.0);
    double sum = 0;
    PlainReport out;
    for (int64_t j = 0; j < clip.frames(); ++j) {
        double power = 0;
        for (size_t c = 0; c < channels; ++c) {
            const double x = clip.channel(c)[size_t(j)];
            out.peak = std::max(out.peak, std::fabs(x));
            out.squares += x * x;
            auto& s = state[c];
            double y = k[0].b0 * x + s[0];
            s[0] = k[0].b1 * x - k[0].a1 * y + s[1];
            s[1] = k[0].b2 * x - k[0].a2 * y;
            const double u = double(float(y));
            y = k[1].b0 * u + s[2];
            s[2] = k[1].b1 * u - k[1].a1 * y + s[3];
            s[3] = k[1].b2 * u - k[1].a2 * y;
            const double v = double(float(y));
            power += v * v;
        }
        const size_t at = size_t(j % ringLength);
        sum += power;
        sum -= ring[at];
        ring[at] = power;
        if (j + 1 >= block && (j + 1 - ringLength) % hop == 0)
            out.momentary.push_back(
                10 * std::log10(std::max(std::max(sum, 0.0) / double(ringLength), 1e-30)) - 0.691);
    }
    return out;
}

TEST(DspAudioReport, FastLoopGivesExactlyThePlainArithmetic) {
    const Samples a = test::noise(100000, 0.7, 61), b = sine(3000, 44100, 100000, 0.4);
    for (const AudioClip& clip : {clipOf({a}, 44100), clipOf({a, b}, 44100), clipOf({b, a}, 22050)}) {
        const AudioReport report = AudioReport::measure(clip);
        const PlainReport plain = plainMeasure(clip);
        EXPECT_EQ(report.momentary, plain.momentary) << clip.channelCount();
        EXPECT_EQ(report.rms,
                  20 * std::log10(std::sqrt(plain.squares / double(clip.channelCount() * 100000))));
        EXPECT_EQ(report.peak, 20 * std::log10(plain.peak));
    }
}

// Programme-like material: two voices with slow level changes and quiet passages, stereo, 48 kHz.
AudioClip programme(double seconds) {
    const double rate = 48000;
    const int64_t n = int64_t(seconds * rate);
    Samples left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    const Samples noiseL = test::noise(n, 1.0, 31), noiseR = test::noise(n, 1.0, 32);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double swell = 0.5 + 0.45 * std::sin(2 * M_PI * 0.13 * t);
        const double quiet = std::fmod(t, 6.0) > 4.5 ? 0.02 : 1.0;
        const double tone = 0.3 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 3300 * t);
        left[size_t(i)] = float(quiet * swell * (tone + 0.1 * noiseL[size_t(i)]));
        right[size_t(i)] = float(quiet * swell * (0.8 * tone + 0.12 * noiseR[size_t(i)]));
    }
    return clipOf({left, right}, rate);
}

double libebur128Integrated(const AudioClip& clip) {
    ebur128_state* state =
        ebur128_init(unsigned(clip.channelCount()), static_cast<unsigned long>(clip.rate), EBUR128_MODE_I);
    std::vector<float> interleaved;
    interleaved.reserve(size_t(clip.frames()) * clip.channelCount());
    for (int64_t i = 0; i < clip.frames(); ++i)
        for (size_t c = 0; c < clip.channelCount(); ++c)
            interleaved.push_back(clip.channel(c)[size_t(i)]);
    ebur128_add_frames_float(state, interleaved.data(), size_t(clip.frames()));
    double loudness = 0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

// Writes a 32-bit float WAV with libsndfile.
void writeWav(const std::string& path, const AudioClip& clip) {
    SF_INFO info{};
    info.samplerate = int(clip.rate);
    info.channels = int(clip.channelCount());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> interleaved;
    for (int64_t i = 0; i < clip.frames(); ++i)
        for (size_t c = 0; c < clip.channelCount(); ++c)
            interleaved.push_back(clip.channel(c)[size_t(i)]);
    sf_writef_float(file, interleaved.data(), clip.frames());
    sf_close(file);
}

// Runs ffmpeg's loudness scanner on a file (no shell) and reads the last integrated value it reports.
std::optional<double> ffmpegIntegrated(const std::string& wav, const std::string& log) {
    const std::vector<std::string> args = {"ffmpeg",
                                           "-nostdin",
                                           "-hide_banner",
                                           "-nostats",
                                           "-i",
                                           wav,
                                           "-af",
                                           "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=" +
                                               log,
                                           "-f",
                                           "null",
                                           "-"};
    if (testsupport::runQuietly(args) != 0) return std::nullopt;
    FILE* f = std::fopen(log.c_str(), "r");
    if (!f) return std::nullopt;
    std::optional<double> last;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        const std::string text(line);
        const auto at = text.find("lavfi.r128.I=");
        if (at != std::string::npos) last = std::strtod(text.c_str() + at + 13, nullptr);
    }
    std::fclose(f);
    return last;
}

TEST(DspAudioReport, IntegratedLoudnessAgreesWithLibebur128AndFfmpeg) {
    const AudioClip clip = programme(20);
    const AudioReport report = AudioReport::measure(clip);
    ASSERT_TRUE(report.integrated);
    EXPECT_NEAR(*report.integrated, libebur128Integrated(clip), 0.05);

    std::optional<double> ffmpeg;
    {
        const testsupport::ScratchFolder folder("dsp-loudness");
        const std::string wav = folder.file("programme-20s-48000Hz-stereo-f32.wav");
        writeWav(wav, clip);
        ffmpeg = ffmpegIntegrated(wav, folder.file("ebur128.log"));
    }
    ASSERT_TRUE(ffmpeg);
    EXPECT_NEAR(*report.integrated, *ffmpeg, 0.05);
}

} // namespace
} // namespace tq
