// The live spectrum model: calibration at a bin, sizes, windows, averaging, smoothing, freeze,
// peaks and the display range; every size and window against numpy's rfft; no allocation while
// consuming.
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "AnalyserTestSignals.hpp"
#include "tests/support/AllocationTrap.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace tq;
using namespace tq::spectrumtest;

namespace {

float maximumLiveAnalyserModel(const std::vector<float>& values) {
    return *std::max_element(values.begin(), values.end());
}

TEST(LiveSpectrumModel, StartsEmptyWithItsDefaults) {
    LiveSpectrumModel model(QStringLiteral("After repair"));
    EXPECT_EQ(model.source(), "After repair");
    for (const auto* spectrum : {&model.before(), &model.after(), &model.peaks()}) {
        ASSERT_EQ(spectrum->size(), 2049u);
        EXPECT_EQ(maximumLiveAnalyserModel(*spectrum), -144.0f);
    }
    EXPECT_TRUE(model.showBefore());
    EXPECT_FALSE(model.showPeaks());
    EXPECT_FALSE(model.running());
}

TEST(LiveSpectrumModel, ReadsABinToneAtItsLevel) {
    // Amplitude, right channel inverted, offset from bin 85 in bins, expected dB at bin 85.
    struct Case {
        float amplitude;
        bool invertRight;
        double offset;
        float expected;
        float tolerance;
    };
    for (const Case& c : {Case{1, false, 0, 0, 0.01f}, Case{0.5f, false, 0, -6.0206f, 0.01f},
                          Case{1, true, 0, 0, 0.01f}, Case{1, false, 1.0 / 3, -0.63f, 0.03f}}) {
        SCOPED_TRACE(testing::Message() << c.amplitude << " " << c.invertRight << " " << c.offset);
        Ring ring = makeRing();
        LiveSpectrumModel model;
        model.begin(48000, QStringLiteral("Test"));
        const auto left = binTone(4096, 85 + c.offset, 4096, c.amplitude);
        const auto right = c.invertRight ? scaled(left, -1) : left;
        push(ring.get(), left, right, left, right);
        model.consume(ring.get());
        EXPECT_NEAR(model.before()[85], c.expected, c.tolerance);
        EXPECT_NEAR(model.after()[85], c.expected, c.tolerance);
        EXPECT_EQ(std::max_element(model.after().begin(), model.after().end()) - model.after().begin(), 85);
    }
}

TEST(LiveSpectrumModel, ASizeChangeStartsAfreshAndWaitsForAFullHistory) {
    Ring ring = makeRing();
    LiveSpectrumModel model;
    const auto revision = model.analysisRevision();
    ASSERT_TRUE(model.setSize(4096));
    EXPECT_EQ(model.analysisRevision(), revision); // the same size changes nothing

    ASSERT_TRUE(model.setSize(1024));
    EXPECT_GT(model.analysisRevision(), revision);
    for (const auto* spectrum : {&model.before(), &model.after(), &model.peaks()}) {
        ASSERT_EQ(spectrum->size(), 513u);
        EXPECT_EQ(maximumLiveAnalyserModel(*spectrum), -144.0f);
    }
    const auto tone = binTone(1024, 37, 1024);
    pushAll(ring.get(), std::vector<float>(tone.begin(), tone.begin() + 1000));
    model.consume(ring.get());
    EXPECT_EQ(model.latestSampleCount(), 1000);
    EXPECT_EQ(maximumLiveAnalyserModel(model.after()), -144.0f);
    pushAll(ring.get(), std::vector<float>(tone.begin() + 1000, tone.end()));
    model.consume(ring.get());
    EXPECT_NEAR(model.after()[37], 0, 0.01);

    // Sizes the settings do not offer are refused, and a zero size never reaches consume.
    for (int refused : {0, -4096, 1000, 65536}) {
        EXPECT_FALSE(model.setSize(refused));
        EXPECT_EQ(model.size(), 1024);
    }
}

TEST(LiveSpectrumModel, ABacklogFeedsTheMetersButOnlyTheNewestFramesTheHistory) {
    Ring ring = makeRing();
    LiveSpectrumModel model;
    // 15904 loud frames, then 4096 of silence: 20000 in all.
    pushAll(ring.get(), std::vector<float>(15904, 0.5f));
    pushAll(ring.get(), std::vector<float>(4096, 0.0f));
    model.consume(ring.get());
    EXPECT_EQ(model.latestSampleCount(), 20000);
    EXPECT_NEAR(model.meters().frame().peakL, -6.0206, 1e-3);
    EXPECT_NEAR(model.inputMeters().frame().peakR, -6.0206, 1e-3);
    EXPECT_EQ(maximumLiveAnalyserModel(model.after()), -144.0f); // the spectrum saw only the silent tail
}

TEST(LiveSpectrumModel, AveragingFollowsTheElapsedTime) {
    Ring ring = makeRing();
    LiveSpectrumModel model;
    model.setSize(512);
    model.setAveraging(1);
    pushAll(ring.get(), binTone(1600, 10, 512)); // the first spectrum is taken whole
    model.consume(ring.get());
    EXPECT_NEAR(model.after()[10], 0, 0.01);
    pushAll(ring.get(), std::vector<float>(1600, 0.0f));
    model.consume(ring.get());
    const double coefficient = 1 - std::exp(-1.0 / 30);
    EXPECT_NEAR(coefficient, 0.0328, 1e-4);
    EXPECT_NEAR(model.after()[10], 10 * std::log10(1 - coefficient), 1e-3);
    EXPECT_NEAR(model.peaks()[10], 0, 0.01); // peaks never fall
}

TEST(LiveSpectrumModel, ThirdOctaveSmoothingIsTheMeanOfItsBand) {
    LiveSpectrumModel model;
    model.setSmoothing(3);
    std::vector<float> power(2049);
    for (std::size_t i = 0; i < power.size(); ++i)
        power[i] = float(i);
    const std::vector<float> smoothed = model.smoothPower(power);
    ASSERT_EQ(smoothed.size(), power.size());
    EXPECT_FLOAT_EQ(smoothed[100], 101.0f); // mean of bins 89 … 113
    EXPECT_FLOAT_EQ(smoothed[0], 0.0f);
    EXPECT_TRUE(model.smoothPower({}).empty());
    model.setSmoothing(0);
    EXPECT_EQ(model.smoothPower(power), power);
}

TEST(LiveSpectrumModel, FreezeHoldsTheSpectraWhileTheMetersMove) {
    Ring ring = makeRing();
    LiveSpectrumModel model;
    pushAll(ring.get(), binTone(4096, 85, 4096));
    model.consume(ring.get());
    const auto before = model.before(), after = model.after(), peaks = model.peaks();
    model.setFrozen(true);
    pushAll(ring.get(), binTone(4096, 200, 4096, 0.25f));
    model.consume(ring.get());
    EXPECT_EQ(model.before(), before);
    EXPECT_EQ(model.after(), after);
    EXPECT_EQ(model.peaks(), peaks);
    EXPECT_NEAR(model.meters().frame().peakL, -12.04, 0.01);
}

TEST(LiveSpectrumModel, DisplayRange) {
    LiveSpectrumModel model;
    EXPECT_EQ(model.normalisedY(-200), 0);
    EXPECT_EQ(model.normalisedY(10), 1);
    EXPECT_EQ(model.normalisedY(-48), 0.5);
    model.setFloorDB(0);
    EXPECT_EQ(model.normalisedY(-10), 0); // an empty range gives 0, never NaN
    model.setFloorDB(6);
    EXPECT_EQ(model.normalisedY(3), 0);
}

TEST(LiveSpectrumModel, MatchesNumpyAtEverySizeAndWindow) {
    testsupport::ScratchFolder scratch("tq-spectrum");
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int size : LiveSpectrumModel::kSizes) {
        for (SpectrumWindow window : kSpectrumWindows) {
            SCOPED_TRACE(testing::Message() << size << " " << spectrumWindowLabel(window));
            std::vector<std::vector<float>> channels(4, std::vector<float>(std::size_t(size)));
            std::vector<float> interleaved;
            for (int i = 0; i < size; ++i)
                for (auto& channel : channels) {
                    channel[std::size_t(i)] = noise(random);
                    interleaved.push_back(channel[std::size_t(i)]);
                }
            Ring ring = makeRing();
            LiveSpectrumModel model;
            model.setSize(size);
            model.setWindowType(window);
            push(ring.get(), channels[0], channels[1], channels[2], channels[3]);
            model.consume(ring.get());

            const std::string input = scratch.path() + "/frames.f32", output = scratch.path() + "/db.f32";
            testsupport::writeFile(input, std::string(reinterpret_cast<const char*>(interleaved.data()),
                                                      interleaved.size() * sizeof(float)));
            const std::string script = R"(
import sys, numpy as np
n, kind, src, dst = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
x = np.fromfile(src, dtype=np.float32).reshape(n, 4).astype(np.float64)
a = 2 * np.pi * np.arange(n) / n
w = {'Hann': 0.5 - 0.5 * np.cos(a), 'Hamming': 0.54 - 0.46 * np.cos(a),
     'Blackman': 0.42 - 0.5 * np.cos(a) + 0.08 * np.cos(2 * a), 'Rectangular': np.ones(n)}[kind]
w = w.astype(np.float32).astype(np.float64)
s = np.full(n // 2 + 1, 2 / w.sum()); s[0] /= 2; s[-1] /= 2
out = []
for pair in (0, 2):
    p = sum(np.abs(np.fft.rfft(x[:, c] * w)) ** 2 for c in (pair, pair + 1)) * s ** 2 * 0.5
    out.append(np.clip(10 * np.log10(np.maximum(p, 1e-15)), -144, 24))
np.concatenate(out).astype(np.float32).tofile(dst)
)";
            // Debian's interpreter, where tools/install-deps puts numpy (a python3 of another
            // installation earlier on PATH may lack it).
            ASSERT_EQ(testsupport::runQuietly({"/usr/bin/python3", "-c", script, std::to_string(size),
                                               std::string(spectrumWindowLabel(window)), input, output}),
                      0);
            const std::string bytes = testsupport::readFile(output);
            ASSERT_EQ(bytes.size(), sizeof(float) * 2 * std::size_t(size / 2 + 1));
            const auto* expected = reinterpret_cast<const float*>(bytes.data());
            float worst = 0;
            for (std::size_t k = 0; k < model.before().size(); ++k) {
                worst = std::max(worst, std::abs(model.before()[k] - expected[k]));
                worst = std::max(worst, std::abs(model.after()[k] - expected[model.before().size() + k]));
            }
            EXPECT_LT(worst, 0.01f);
        }
    }
}

class LiveSpectrumModelAllocationTrap : public testsupport::AllocationTrapTest {};

TEST_F(LiveSpectrumModelAllocationTrap, ConsumeAllocatesNothing) {
    Ring ring = makeRing();
    LiveSpectrumModel model;
    model.setAveraging(1);
    model.setSmoothing(3);
    model.begin(48000, QStringLiteral("Test"));
    const auto tone = binTone(8192, 85, 4096); // whole periods: each round continues the last
    for (int round = 0; round < 3; ++round) {
        pushAll(ring.get(), tone);
        const int allocations =
            testsupport::allocationtrap::allocationsDuring([&] { model.consume(ring.get()); });
        EXPECT_EQ(allocations, 0) << "round " << round;
    }
    EXPECT_GT(model.after()[85], -20);
}

} // namespace
