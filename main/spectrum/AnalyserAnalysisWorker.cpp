#include "main/spectrum/AnalyserAnalysisWorker.hpp"

#include "main/spectrum/LiveAnalyserModel.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace tq {

struct SpectrumAnalysisWorker::Request {
    std::uint64_t revision = 0;
    int size = 4096;
    SpectrumWindow windowType = SpectrumWindow::hann;
    double averaging = 0;
    int smoothing = 0;
    double rate = 48000;
    bool frozen = false;
    TqSpectrumRing* ring = nullptr;
    std::shared_ptr<const void> retaining;
    QPointer<LiveSpectrumModel> model;
    const LiveSpectrumModel* identity = nullptr;
};

struct SpectrumAnalysisWorker::Result {
    std::vector<float> before;
    std::vector<float> after;
    int count = 0;
    StereoMeterFrame frame;
    StereoMeterFrame inputFrame;
    std::vector<LevelHistoryPoint> history;
    std::vector<LevelHistoryPoint> inputHistory;
};

SpectrumAnalysisWorker::SpectrumAnalysisWorker() {
    // A serial queue: one thread, kept while the worker lives.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

SpectrumAnalysisWorker::~SpectrumAnalysisWorker() {
    // The analyser belongs to the pool's thread; it goes there, after the analysis under way.
    pool_.start([this] { analyser_.reset(); });
    pool_.waitForDone();
}

void SpectrumAnalysisWorker::consume(TqSpectrumRing* ring, std::shared_ptr<const void> retaining,
                                     LiveSpectrumModel* model) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("SpectrumAnalysisWorker::consume called off the main thread");
    if (!model || !model->running() || pending_) return;
    pending_ = true;
    auto request = std::make_shared<Request>();
    request->revision = model->analysisRevision();
    request->size = model->size();
    request->windowType = model->windowType();
    request->averaging = model->averaging();
    request->smoothing = model->smoothing();
    request->rate = model->rate();
    request->frozen = model->frozen();
    request->ring = ring;
    request->retaining = std::move(retaining);
    request->model = model;
    request->identity = model;
    pool_.start([this, request]() mutable {
        auto result = std::make_shared<Result>();
        analyse(*request, *result);
        // The worker is the call's context: a worker destroyed meanwhile drops it. The request
        // (with the retained render state) moves along and the call takes it out of the queued
        // functor, so it is released on the main thread: Qt may destroy the functor itself on
        // this thread, after the main thread has run it.
        QMetaObject::invokeMethod(
            this,
            [this, request = std::move(request), result]() mutable {
                const std::shared_ptr<Request> held = std::move(request);
                publish(*held, *result);
            },
            Qt::QueuedConnection);
    });
}

void SpectrumAnalysisWorker::analyse(const Request& request, Result& result) {
    if (!analyser_ || !configured_ || revision_ != request.revision || sourceID_ != request.identity) {
        auto analyser = std::make_unique<LiveSpectrumModel>();
        analyser->setSize(request.size);
        analyser->storeWindowType(request.windowType);
        analyser->rebuild();
        analyser->setAveraging(request.averaging);
        analyser->setSmoothing(request.smoothing);
        analyser->setRate(request.rate);
        analyser_ = std::move(analyser);
        revision_ = request.revision;
        sourceID_ = request.identity;
        configured_ = true;
    }
    analyser_->setFrozen(request.frozen);
    analyser_->consume(request.ring);
    result.before = analyser_->before();
    result.after = analyser_->after();
    result.count = analyser_->latestSampleCount();
    result.frame = analyser_->meters().frame();
    result.inputFrame = analyser_->inputMeters().frame();
    result.history = analyser_->meters().levelHistory();
    result.inputHistory = analyser_->inputMeters().levelHistory();
}

void SpectrumAnalysisWorker::publish(const Request& request, const Result& result) {
    pending_ = false;
    LiveSpectrumModel* model = request.model.data();
    if (!model || !model->running()) return;
    if (model->analysisRevision() != request.revision || result.count <= 0) return;

    StereoMeterModel& meters = model->meters();
    StereoMeterModel& inputMeters = model->inputMeters();
    meters.setFrame(result.frame);
    inputMeters.setFrame(result.inputFrame);
    for (StereoMeterModel* meter : {&meters, &inputMeters}) {
        const StereoMeterFrame& frame = meter->frame();
        meter->setPeakHold(std::max({meter->peakHold(), frame.peakL, frame.peakR}));
    }
    for (StereoMeterModel* meter : {&meters, &inputMeters}) {
        const StereoMeterFrame& frame = meter->frame();
        meter->setClipped(meter->clipped() || std::max(frame.peakL, frame.peakR) >= 0);
    }
    meters.setLevelHistory(result.history);
    inputMeters.setLevelHistory(result.inputHistory);

    if (request.frozen || model->frozen()) return;
    model->setBefore(result.before);
    model->setAfter(result.after);
    model->raisePeaks(result.after);
}

} // namespace tq

#include "moc_AnalyserAnalysisWorker.cpp"
