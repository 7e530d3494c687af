#pragma once
// DetachedEffectCard: the full card of one rack slot on the floating rack's control surface: a
// header (power, the "%02d" slot number, the display name, move earlier, move later, remove), the
// slot's presets menu, the controls that suit its kind, and "BYPASSED" while the slot is off.
//
// Kind controls: a parametric EQ shows its graphics header over the detached EQ controls; gate,
// compressor and limiter the dynamics controls; the multiband kind its compact mastering controls
// (band names "Low", "Low mid", "High mid", "High"); a VST3 slot a button that opens the
// plug-in's own window live; an LV2 slot its caption and a button that opens its native editor;
// every other kind the character controls.
//
// Power and remove each assign the whole rack once (Studio::setRack drops the rendered preview and
// updates the live rack); the moves go through Studio::moveEffect. The slot is named by identity:
// a card whose slot has gone shows a fresh Tone EQ, its power and moves change nothing and its
// remove assigns the unchanged rack. The whole card is disabled while a job runs or A/B compare is
// on. It follows RackViewUpdates in place; `index` is fixed when it is made (the floating rack
// makes a new card when the slot moves). Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

class QAbstractButton;
class QLabel;
class QPushButton;

namespace tq {

class RackViewUpdates;
class SingleEffectPresets;
class Studio;

class DetachedEffectCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* vst3Caption = "Open plug-in window";
    static constexpr const char* vst3Hover =
        "Open the native plug-in interface in its own window at its preferred size. Adjustments remain "
        "live during playback.";
    static constexpr const char* pluginCaption = "LV2 · native editor";

    DetachedEffectCard(Studio& studio, const Uuid& id, int index, RackViewUpdates& updates,
                       QWidget* parent = nullptr);

    const Uuid& id() const { return id_; }
    int index() const { return index_; }
    // The slot: the rack's first with the id, else a fresh Tone EQ (never stored).
    RackEffect effect() const;
    // The slot's name as every rack view shows it.
    static QString displayName(const RackEffect& effect);

    QAbstractButton* powerButton() const { return power_; }
    QLabel* numberLabel() const { return number_; }
    QLabel* nameLabel() const { return name_; }
    QAbstractButton* earlierButton() const { return earlier_; }
    QAbstractButton* laterButton() const { return later_; }
    QAbstractButton* removeButton() const { return remove_; }
    SingleEffectPresets* presets() const { return presets_; }
    // The kind's controls.
    QWidget* controls() const { return controls_; }
    // The plug-in kinds' open button (null for built-in kinds).
    QPushButton* openButton() const { return open_; }
    QLabel* bypassedLabel() const { return bypassed_; }

    // Reads the slot again: power, name, move limits, "BYPASSED", enabled state.
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeControls(const RackEffect& effect);
    void togglePower();
    void removeSlot();

    QPointer<Studio> studio_;
    Uuid id_;
    int index_;
    RackViewUpdates& updates_;
    QAbstractButton* power_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* name_ = nullptr;
    QAbstractButton* earlier_ = nullptr;
    QAbstractButton* later_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    SingleEffectPresets* presets_ = nullptr;
    QWidget* controls_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* bypassed_ = nullptr;
};

} // namespace tq
