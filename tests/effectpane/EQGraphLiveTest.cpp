// On the JACK server of the test run: a 1 kHz tone played through the live rack peaks, in the EQ
// graph's spectrum backdrop, on the graph's own 1 kHz line.
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QTest>

#include <chrono>
#include <cmath>

using namespace tq;

namespace {

class EQGraphLive : public StudioFixture {
  protected:
    void TearDown() override {
        // Leaves the server whatever the checks said.
        if (studio) studio->stop();
        StudioFixture::TearDown();
    }
};

TEST_F(EQGraphLive, AToneOfOneKilohertzPeaksOnTheGraphsLine) {
    const double rate = 48000;
    Samples tone(size_t(8 * rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.25 * std::sin(2 * M_PI * 1000 * double(i) / rate));
    open(AudioClip::fromSamples({tone, tone}, rate));
    const RackEffect eq(EffectKind::parametric);
    studio->setRack({eq});
    ParametricGraph graph(*studio, eq.id, studio->rackViewUpdates());
    graph.resize(600, 180);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));

    studio->togglePlay();
    LiveSpectrumModel& model = studio->liveSpectrum();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(30);
        studio->tick();
        heard = studio->playing() && !model.after().empty() &&
                *std::max_element(model.after().begin(), model.after().end()) > -30;
    }
    ASSERT_TRUE(heard) << studio->status().toStdString();

    const QSizeF backdrop = graph.backdrop()->size();
    const std::vector<QPointF> trace = EQSpectrumGeometry::tracePoints(model.after(), model, backdrop);
    ASSERT_FALSE(trace.empty());
    const auto peak = std::min_element(trace.begin(), trace.end(),
                                       [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    const QRectF plot = EQGeometry::plotArea(graph.size());
    const double line = EQGeometry::gridLines(plot)[7].x1(); // the 1 kHz line
    EXPECT_NEAR(graph.backdrop()->x() + peak->x(), line, 2);
}

} // namespace
