#pragma once
// MultibandSnapshot: the frozen display of one band: a private copy of the live spectrum's before,
// after and peak levels, its rate and FFT size, and the band's gain reduction when it was taken.
// Later changes of the model never reach it.
//
// MultibandFreezeState: the frozen bands of one multiband view (band index 0 … 3 → snapshot). A
// frozen band shows its snapshot in the graph and its stored reduction on its meter; the audio is
// processed all the same. Each view instance owns its own; nothing is stored. Main thread only.
#include <QObject>

// moc cannot parse the standard library's concepts that this brings in.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <map>
#include <vector>

namespace tq {

class LiveSpectrumModel;
class Studio;

struct MultibandSnapshot {
    MultibandSnapshot(const LiveSpectrumModel& model, double reduction);

    std::vector<float> before;
    std::vector<float> after;
    std::vector<float> peaks;
    double rate = 0;
    int size = 0;
    double reduction = 0;
};

class MultibandFreezeState : public QObject {
    Q_OBJECT
  public:
    explicit MultibandFreezeState(QObject* parent = nullptr);

    const std::map<int, MultibandSnapshot>& bands() const { return bands_; }
    bool frozen(int band) const { return bands_.count(band) > 0; }

    // A frozen band is released; otherwise it is frozen with Studio's live spectrum and the band's
    // live reduction in slot `id`. One change of `bands` either way.
    void toggle(Studio& studio, const Uuid& id, int band);

  signals:
    void bandsChanged();

  private:
    std::map<int, MultibandSnapshot> bands_;
};

} // namespace tq
