#pragma once
// SpectrumAnalysisWorker: moves a live spectrum's analysis off the main thread. The studio's tick
// calls consume() on the main thread; the worker snapshots the public model's settings, pulls and
// analyses the ring on its own one-thread pool with a private LiveSpectrumModel (the analyser),
// and hands the spectra and meters back to the main thread by a queued call.
//
// At most one request is in flight: a tick that finds one pending does nothing, and the frames it
// would have read wait in the ring. A result is dropped when the model has stopped, its settings
// changed meanwhile (its analysisRevision moved on) or nothing was pulled; spectra are dropped
// while the model is frozen. The analyser is rebuilt whenever the model's revision or identity
// differs from the one it was made for.
//
// `retaining` keeps the ring's owner (the live render state) alive until the result is back, so a
// stop during an analysis cannot free the ring under the reader.
//
// Threads: consume() on the main thread only (anything else is a programming error and aborts);
// the analyser is touched only on the pool; publication runs on the main thread, guarded by a
// QPointer to the model. Destroying the worker waits for the analysis under way.
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <memory>

struct TqSpectrumRing;

namespace tq {

class LiveSpectrumModel;

class SpectrumAnalysisWorker : public QObject {
    Q_OBJECT
  public:
    SpectrumAnalysisWorker();
    ~SpectrumAnalysisWorker() override;

    void consume(TqSpectrumRing* ring, std::shared_ptr<const void> retaining, LiveSpectrumModel* model);
    bool pending() const { return pending_; }

  private:
    struct Request;
    struct Result;
    void analyse(const Request& request, Result& result);
    void publish(const Request& request, const Result& result);

    QThreadPool pool_;
    bool pending_ = false;
    // On the pool only.
    std::unique_ptr<LiveSpectrumModel> analyser_;
    std::uint64_t revision_ = 0;
    bool configured_ = false;
    const LiveSpectrumModel* sourceID_ = nullptr;
};

} // namespace tq
