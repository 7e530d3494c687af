#include "main/multiband/MultibandFreezeState.hpp"

#include "main/multiband/MultibandReduction.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

namespace tq {

MultibandSnapshot::MultibandSnapshot(const LiveSpectrumModel& model, double reduction)
    : before(model.before()), after(model.after()), peaks(model.peaks()), rate(model.rate()),
      size(model.size()), reduction(reduction) {}

MultibandFreezeState::MultibandFreezeState(QObject* parent) : QObject(parent) {}

void MultibandFreezeState::toggle(Studio& studio, const Uuid& id, int band) {
    if (bands_.erase(band) == 0)
        bands_.emplace(band, MultibandSnapshot(studio.liveSpectrum(), multibandReduction(studio, id, band)));
    emit bandsChanged();
}

} // namespace tq

#include "moc_MultibandFreezeState.cpp"
