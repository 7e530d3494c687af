#pragma once
// EffectGraphicHeader: the title strip above an effect's graphic (the floating rack's cards, the
// inspector's selected-effect controls, the dynamics and character panels, the effect editor
// window): the slot's display name in upper case at 10 points semibold with its kind's symbol, or
// "EFFECT REMOVED" with "waveform" once the slot has left the rack; then, in the editor window
// (expanded), the slot's presets menu, elsewhere the open button that shows the slot's editor
// window. It reads the slot again on every RackViewUpdates change and holds the Studio weakly.
// Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <optional>

class QLabel;
class QPushButton;

namespace tq {

class SingleEffectPresets;
class Studio;

class EffectGraphicHeader : public QWidget {
    Q_OBJECT
  public:
    EffectGraphicHeader(Studio& studio, const Uuid& id, bool expanded, QWidget* parent = nullptr);

    static constexpr const char* removedTitle = "EFFECT REMOVED";
    static constexpr const char* openHover = "Open a larger resizable effect editor";
    static constexpr const char* openStyleHover = "Open this tool in a larger, separate window.";

    // The symbol name of a kind; "waveform" for an absent slot.
    static QString symbolFor(std::optional<EffectKind> kind);
    // The upper-case display name, or "EFFECT REMOVED".
    static QString titleFor(const std::optional<RackEffect>& effect);

    // The slot in the Studio's rack now, if any.
    std::optional<RackEffect> effect() const;
    const Uuid& id() const { return id_; }
    bool expanded() const { return expanded_; }

    QLabel* titleLabel() const { return title_; }
    QLabel* iconLabel() const { return icon_; }
    // The symbol shown now.
    const QString& symbol() const { return symbol_; }
    // Null when expanded.
    QPushButton* openButton() const { return open_; }
    // Null when not expanded or when the slot was absent at construction.
    SingleEffectPresets* presets() const { return presets_; }

    void refresh();

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    bool expanded_;
    QString symbol_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* open_ = nullptr;
    SingleEffectPresets* presets_ = nullptr;
};

} // namespace tq
