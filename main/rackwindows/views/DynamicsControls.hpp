#pragma once
// The dynamics panel of the gate, compressor and limiter: the graphic header, the transfer plot
// (DynamicsTransfer) with its draggable threshold or ceiling, the caption, the level history
// (DynamicsActivity), the compressor's "Detection" choice, the parameter grid and the help text.
// Compact (inspector, floating card) or expanded (editor window). Every write goes through the
// rack parameter binding; the panel follows the rack through RackViewUpdates, holds the Studio
// weakly, and is disabled while a job runs, during A/B compare and when the slot has left the
// rack (it then draws a default compressor). Main thread only.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#endif

#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QTimer;
class QVBoxLayout;

namespace tq {

class DetachedParameter;
class EffectGraphicHeader;
class Studio;

// The level history's state: readings oldest first (at most 120) and whether it is frozen. The
// panel owns it, so it survives the panel's rebuilds.
class DynamicsDisplayState : public QObject {
    Q_OBJECT
  public:
    explicit DynamicsDisplayState(QObject* parent = nullptr) : QObject(parent) {}
    const std::vector<DynamicsReading>& readings() const { return readings_; }
    bool held() const { return held_; }
    void setHeld(bool held);
    void append(const DynamicsReading& reading);
    void clear();

  signals:
    void changed();

  private:
    std::vector<DynamicsReading> readings_;
    bool held_ = false;
};

// The transfer plot: grid, dashed unity line, the 513-point curve, the orange reference line, the
// hover readout and the handle. A press or drag anywhere writes the threshold (the ceiling for the
// limiter) at the pointer's position.
class DynamicsTransfer : public QWidget {
    Q_OBJECT
  public:
    DynamicsTransfer(Studio& studio, const Uuid& id, const RackEffect& effect, QWidget* parent = nullptr);

    const RackEffect& effect() const { return effect_; }
    void setEffect(const RackEffect& effect);
    DynamicsTransferGeometry geometry() const;
    // The pointer over the plot, or none.
    std::optional<QPointF> cursor() const { return cursor_; }
    // Writes the handle's parameter for a pointer at `position`, as a drag does.
    void dragTo(QPointF position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    RackEffect effect_;
    std::optional<QPointF> cursor_;
    QImage grid_;
};

// The level history: header with Freeze/Resume and Clear, the IN/OUT/GR readouts, the 12-second
// plot and its legend. Samples dynamicsReading every 0.1 s while shown.
class DynamicsActivity : public QWidget {
    Q_OBJECT
  public:
    DynamicsActivity(Studio& studio, const Uuid& id, DynamicsDisplayState& display, QWidget* parent = nullptr);

    static constexpr int interval = 100;
    static constexpr const char* legend =
        "Cyan: input \u00b7 Violet: output \u00b7 Orange: reduction from 0 dB at top";

    DynamicsDisplayState& display() const { return *display_; }
    QTimer* timer() const { return timer_; }
    QPushButton* freezeButton() const { return freeze_; }
    QPushButton* clearButton() const { return clear_; }
    // The three readouts' value texts, in order IN, OUT, GR.
    QStringList readoutTexts() const;
    QWidget* plot() const { return plot_; }
    // One timer tick: samples unless frozen.
    void tick();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh();

    QPointer<Studio> studio_;
    Uuid id_;
    QPointer<DynamicsDisplayState> display_;
    QTimer* timer_;
    QPushButton* freeze_;
    QPushButton* clear_;
    std::vector<QLabel*> values_;
    QWidget* plot_;
};

class DynamicsControls : public QWidget {
    Q_OBJECT
  public:
    DynamicsControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent = nullptr);

    static constexpr const char* detectionHover =
        "Peak reacts to transients; RMS follows a 10 ms power average. Channels share gain reduction.";

    // The slot, or a default compressor when it has left the rack.
    RackEffect effect() const;
    const Uuid& id() const { return id_; }
    bool expanded() const { return expanded_; }

    EffectGraphicHeader* header() const { return header_; }
    DynamicsTransfer* transfer() const { return transfer_; }
    DynamicsActivity* activity() const { return activity_; }
    DynamicsDisplayState& displayState() const { return *display_; }
    QLabel* caption() const { return caption_; }
    QLabel* help() const { return help_; }
    // Compressor only (null otherwise): "Peak" (0) and "RMS · 10 ms" (1).
    QButtonGroup* detection() const { return detection_; }
    QPushButton* detectionButton(int value) const;
    const std::vector<DetachedParameter*>& parameters() const { return parameters_; }

    void refresh();

  private:
    void build();

    QPointer<Studio> studio_;
    Uuid id_;
    bool expanded_;
    std::optional<EffectKind> builtKind_;
    DynamicsDisplayState* display_;
    QVBoxLayout* stack_;
    EffectGraphicHeader* header_ = nullptr;
    DynamicsTransfer* transfer_ = nullptr;
    DynamicsActivity* activity_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* help_ = nullptr;
    QButtonGroup* detection_ = nullptr;
    std::vector<DetachedParameter*> parameters_;
};

} // namespace tq
