#pragma once
// SpectrumSettingsUpdates: lets a settings panel follow a spectrum's settings without redrawing
// with every new spectrum. It forwards exactly eight change signals of the model (size, window,
// averaging, smoothing, floor, ceiling, rate, peaks shown) as its own changed(); spectra, running,
// freeze, showBefore and source do not pass. The connections end with the observer.
// Main thread; notifications arrive in the same turn as the model's setter.
#include <QObject>
#include <QPointer>

#include <vector>

namespace tq {

class LiveSpectrumModel;

class SpectrumSettingsUpdates : public QObject {
    Q_OBJECT
  public:
    explicit SpectrumSettingsUpdates(LiveSpectrumModel* model, QObject* parent = nullptr);
    LiveSpectrumModel* model() const;

  signals:
    void changed();

  private:
    QPointer<LiveSpectrumModel> model_;
};

// The level of one display column of a spectrum (dB per bin, bin k at k × rate / size Hz) that
// covers `from` … `to` Hz: the larger of the interpolated levels at its two edges and of every
// whole bin between them, so narrow peaks keep their height at any column width. -144 for a
// non-positive rate or size or an empty spectrum.
float spectrumColumnLevel(const std::vector<float>& values, double from, double to, double rate, int size);

} // namespace tq
