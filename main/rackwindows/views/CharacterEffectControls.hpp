#pragma once
// The character panel of the built-in effects without a panel of their own (filters, tone EQ,
// de-hum, de-esser, modulation, tremolo, saturation, stereo width, delay, reverb): the graphic
// header, the character plot (200 high, 320 in the editor window) at the rate of the audio on
// screen, the caption of the kind, the parameter grid and, in the editor window, the live spectrum
// before and after the whole rack. It follows the rack through RackViewUpdates, holds the Studio
// weakly, and is disabled while a job runs, during A/B compare and when the slot has left the rack
// (it then draws a default tone EQ). Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tq {

class DetachedParameter;
class EffectGraphicHeader;
class LiveSpectrumView;
class Studio;

// The explanatory picture of a character effect on the canvas colour, in the kind's tint.
class CharacterPlot : public QWidget {
    Q_OBJECT
  public:
    CharacterPlot(const RackEffect& effect, double rate, QWidget* parent = nullptr);

    const RackEffect& effect() const { return effect_; }
    double rate() const { return rate_; }
    void setEffect(const RackEffect& effect, double rate);
    // The tint of a kind.
    static QColor tint(EffectKind kind);
    // Draws the picture into a rectangle of the given size at the painter's origin.
    static void draw(QPainter& painter, const RackEffect& effect, double rate, QSizeF size);
    // The two layers of draw: the frame with its grid, and the picture over it.
    static void drawFrame(QPainter& painter, EffectKind kind, QSizeF size);
    static void drawContent(QPainter& painter, const RackEffect& effect, double rate, QSizeF size);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RackEffect effect_;
    double rate_;
    QImage frame_;
    std::optional<EffectKind> frameKind_;
};

class CharacterEffectControls : public QWidget {
    Q_OBJECT
  public:
    CharacterEffectControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent = nullptr);

    static constexpr const char* spectrumTitle = "LIVE SPECTRUM \u00b7 BEFORE / AFTER THE WHOLE RACK";

    // The slot, or a default tone EQ when it has left the rack.
    RackEffect effect() const;
    const Uuid& id() const { return id_; }
    bool expanded() const { return expanded_; }

    EffectGraphicHeader* header() const { return header_; }
    CharacterPlot* plot() const { return plot_; }
    QLabel* caption() const { return caption_; }
    const std::vector<DetachedParameter*>& parameters() const { return parameters_; }
    // Null unless expanded.
    LiveSpectrumView* spectrum() const { return spectrum_; }

    void refresh();

  private:
    void build();

    QPointer<Studio> studio_;
    Uuid id_;
    bool expanded_;
    std::optional<EffectKind> builtKind_;
    QVBoxLayout* stack_;
    EffectGraphicHeader* header_ = nullptr;
    CharacterPlot* plot_ = nullptr;
    QLabel* caption_ = nullptr;
    LiveSpectrumView* spectrum_ = nullptr;
    std::vector<DetachedParameter*> parameters_;
};

} // namespace tq
