// The trace at the zoom self-test's spans, the switch between sample and column drawing, the dots,
// the peak index against a plain scan, and the self-test itself with its PASS line.
#include "main/WaveView/WaveformTrace.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/waveform/WavePeakIndex.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tq;

namespace {

Samples signal() {
    Samples s(20000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(std::sin(0.16 * double(i)));
    return s;
}

TimeRange viewport(double span) {
    return {1234.375 / 20000, (1234.375 + span) / 20000};
}

int moves(const QPainterPath& path) {
    int count = 0;
    for (int e = 0; e < path.elementCount(); ++e)
        count += path.elementAt(e).isMoveTo() ? 1 : 0;
    return count;
}

} // namespace

TEST(WaveformTrace, SampleModeDrawsOneLineAcrossBothEdges) {
    const Samples samples = signal();
    const struct {
        double span;
        int elements;
        double firstX, lastX;
        bool dots;
    } cases[] = {
        {6400, 6402, -0.046875, 800.078125, false}, // exactly 8 samples per point
        {30, 32, -10, 816.6666666666666, true},
        {133, 135, -2.2556390977443606, 803.7593984962406, true}, // just over 6 points per sample
        {134, 136, -2.2388059701492535, 803.7313432835822, false},
    };
    for (const auto& c : cases) {
        const WaveTrace trace = waveformTrace(samples, viewport(c.span), 800, 150, 140, nullptr);
        ASSERT_EQ(trace.path.elementCount(), c.elements) << c.span;
        EXPECT_EQ(moves(trace.path), 1) << c.span;
        EXPECT_NEAR(trace.path.elementAt(0).x, c.firstX, 1e-9) << c.span;
        EXPECT_NEAR(trace.path.elementAt(c.elements - 1).x, c.lastX, 1e-9) << c.span;
        EXPECT_NEAR(trace.path.elementAt(0).y, 150 - samples[1234] * 140.0, 1e-4) << c.span;
        EXPECT_EQ(trace.dots.isEmpty(), !c.dots) << c.span;
        if (c.dots) {
            EXPECT_NEAR(trace.dots.boundingRect().height(), trace.path.boundingRect().height() + 4, 1e-6);
        }
    }
}

TEST(WaveformTrace, ColumnModeAboveEightSamplesPerPointAgreesWithThePeakIndex) {
    const Samples samples = signal();
    const WavePeakIndex index(samples);
    const WaveTrace scanned = waveformTrace(samples, viewport(6401), 800, 150, 140, nullptr);
    const WaveTrace indexed = waveformTrace(samples, viewport(6401), 800, 150, 140, &index);
    ASSERT_EQ(scanned.path.elementCount(), 1600);
    EXPECT_EQ(moves(scanned.path), 800);
    EXPECT_TRUE(scanned.dots.isEmpty());
    for (int e = 0; e < 1600; ++e) {
        EXPECT_EQ(scanned.path.elementAt(e).x, double(e / 2) + 0.5);
        EXPECT_EQ(scanned.path.elementAt(e).y, indexed.path.elementAt(e).y) << e;
    }
    // Whole file across a fractional width: one column per started point.
    EXPECT_EQ(waveformTrace(samples, {0, 1}, 99.5, 0, 1, &index).path.elementCount(), 200);
}

TEST(WaveformTrace, NothingToDrawGivesEmptyPaths) {
    const Samples samples = signal();
    for (const auto& trace :
         {waveformTrace({}, {0, 1}, 800, 0, 1, nullptr), waveformTrace(samples, {0, 1}, 0, 0, 1, nullptr),
          waveformTrace(samples, {0.5, 0.5}, 800, 0, 1, nullptr),
          waveformTrace(samples, {0.6, 0.5}, 800, 0, 1, nullptr)}) {
        EXPECT_TRUE(trace.path.isEmpty());
        EXPECT_TRUE(trace.dots.isEmpty());
    }
}

TEST(WaveformZoomSelfTest, PrintsItsPassLine) {
    testing::internal::CaptureStdout();
    waveformZoomSelfTest();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PASS: continuous waveform at intermediate/sample zoom and fractional viewport edges.\n");
}
