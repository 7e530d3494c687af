// The analysis worker, driven by processing events (no sleeps): one request at a time, stale and
// empty results dropped, freeze keeping the spectra, and one worker serving two models.
#include "AnalyserTestSignals.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserAnalysisWorker.hpp"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tq;
using namespace tq::spectrumtest;

namespace {

// Turns the event loop until the worker's result is back.
void settle(SpectrumAnalysisWorker& worker) {
    while (worker.pending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

float maximum(const std::vector<float>& values) {
    return *std::max_element(values.begin(), values.end());
}

class SpectrumWorker : public ::testing::Test {
  protected:
    SpectrumWorker() { model.begin(48000, QStringLiteral("After rack")); }
    Ring ring = makeRing();
    // The ring's owner as the studio hands it over: kept alive until the result is back.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    LiveSpectrumModel model;
    SpectrumAnalysisWorker& worker = model.analysisWorker();
};

TEST_F(SpectrumWorker, PublishesAndDropsTicksWhilePending) {
    pushAll(ring.get(), binTone(4096, 85, 4096));
    worker.consume(ring.get(), owner, &model);
    EXPECT_TRUE(worker.pending());
    EXPECT_EQ(owner.use_count(), 2);
    worker.consume(ring.get(), owner, &model); // dropped while the first is on its way
    EXPECT_EQ(owner.use_count(), 2);
    settle(worker);
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_NEAR(model.after()[85], 0, 0.01);
    EXPECT_TRUE(model.meters().frame().active);
    EXPECT_FALSE(model.meters().levelHistory().empty());

    pushAll(ring.get(), binTone(4096, 85, 4096, 0.5f));
    worker.consume(ring.get(), owner, &model);
    settle(worker);
    EXPECT_NEAR(model.after()[85], -6.02, 0.01);
    EXPECT_NEAR(model.peaks()[85], 0, 0.01); // the public hold runs on its own history
}

TEST_F(SpectrumWorker, ASizeChangeInFlightIsDiscardedAndTheNextRequestRebuilds) {
    pushAll(ring.get(), binTone(4096, 85, 4096));
    worker.consume(ring.get(), owner, &model);
    model.setSize(1024);
    settle(worker);
    EXPECT_EQ(model.after().size(), 513u);
    EXPECT_EQ(maximum(model.after()), -144.0f);
    EXPECT_FALSE(model.meters().frame().active);

    pushAll(ring.get(), binTone(1024, 37, 1024));
    worker.consume(ring.get(), owner, &model);
    settle(worker);
    EXPECT_NEAR(model.after()[37], 0, 0.01);
}

TEST_F(SpectrumWorker, ClearInFlightPublishesNothing) {
    pushAll(ring.get(), binTone(4096, 85, 4096));
    worker.consume(ring.get(), owner, &model);
    model.clear();
    settle(worker);
    EXPECT_FALSE(worker.pending());
    EXPECT_EQ(maximum(model.after()), -144.0f);
    EXPECT_FALSE(model.meters().frame().active);
    worker.consume(ring.get(), owner, &model); // a stopped model asks for nothing
    EXPECT_FALSE(worker.pending());
}

TEST_F(SpectrumWorker, FreezeInFlightKeepsTheSpectraButNotTheMeters) {
    pushAll(ring.get(), binTone(4096, 85, 4096));
    worker.consume(ring.get(), owner, &model);
    model.setFrozen(true);
    settle(worker);
    EXPECT_TRUE(model.meters().frame().active);
    EXPECT_NEAR(model.meters().frame().peakL, 0, 0.01);
    EXPECT_EQ(maximum(model.after()), -144.0f);
}

TEST_F(SpectrumWorker, AnEmptyPullPublishesNothing) {
    worker.consume(ring.get(), owner, &model);
    settle(worker);
    EXPECT_FALSE(model.meters().frame().active);
    EXPECT_FALSE(model.inputMeters().frame().active);
}

TEST_F(SpectrumWorker, OneWorkerServesTwoModels) {
    LiveSpectrumModel other;
    other.setSize(1024);
    other.begin(48000, QStringLiteral("After repair"));
    Ring otherRing = makeRing();
    for (int round = 0; round < 2; ++round) {
        pushAll(ring.get(), binTone(4096, 85, 4096));
        worker.consume(ring.get(), owner, &model);
        settle(worker);
        pushAll(otherRing.get(), binTone(1024, 37, 1024, 0.5f));
        worker.consume(otherRing.get(), owner, &other);
        settle(worker);
        EXPECT_NEAR(model.after()[85], 0, 0.01);
        ASSERT_EQ(other.after().size(), 513u);
        EXPECT_NEAR(other.after()[37], -6.02, 0.01);
    }
}

TEST_F(SpectrumWorker, AModelGoneBeforeItsResultIsLeftAlone) {
    auto gone = std::make_unique<LiveSpectrumModel>();
    gone->begin(48000, QStringLiteral("After rack"));
    pushAll(ring.get(), binTone(4096, 85, 4096));
    worker.consume(ring.get(), owner, gone.get());
    gone.reset();
    settle(worker);
    // The pool's task lets go of its copy a moment after it has handed the result over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (owner.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(SpectrumWorkerDeathTest, AbortsWhenCalledOffTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            LiveSpectrumModel model;
            model.begin(48000, QStringLiteral("After rack"));
            SpectrumAnalysisWorker& worker = model.analysisWorker();
            std::thread other([&] { worker.consume(nullptr, nullptr, &model); });
            other.join();
        },
        "off the main thread");
}

} // namespace
