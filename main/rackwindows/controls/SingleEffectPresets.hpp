#pragma once
// SingleEffectPresets: the presets menu of one rack slot, a pull-down button 150 points wide in
// 10-point type whose label is the slot's preset title with a chevron. In this order it offers
// "Save as my preset…", the user's personal presets that fit the slot ("My presets", with
// "Manage my presets" to rename or remove them), the kind's factory starting points, for plug-in
// slots "Factory presets in plug-in editor…", then saving and loading the slot as a single-effect
// preset file. Every item works on the slot named by its identity and never on the rest of the
// rack; the menu is disabled while a job runs or A/B compare is on.
//
// The menu is built afresh each time it opens, from the slot as it is then and the library's
// entries; the label follows the rack (RackViewUpdates) and the library. Main thread only.
#include <QToolButton>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <functional>
#include <optional>

class QMenu;

namespace tq {

class EffectPresetLibrary;
struct PersonalEffectPreset;
class Studio;

class SingleEffectPresets : public QToolButton {
    Q_OBJECT
  public:
    SingleEffectPresets(Studio& studio, const Uuid& id, EffectPresetLibrary& library,
                        QWidget* parent = nullptr);

    static constexpr int labelWidth = 150;
    static constexpr const char* customTitle = "Custom preset";

    // The name of the first starting point of the slot's kind whose signature equals the slot's
    // values' signature; "Custom preset" when none does (always for plug-in slots).
    static QString presetTitle(const RackEffect& effect);

    // Opens an LV2 slot's own editor: set by the plug-in views (installPluginViews); without them
    // the item says in the status line that it cannot.
    using PluginEditorOpener = std::function<void(Studio& studio, const RackEffect& effect)>;
    static PluginEditorOpener& pluginEditorOpener();

    // Fills `menu` with the items for the slot as it is now (the menu's own content is replaced).
    void populate(QMenu& menu);
    // The slot now, if it is still in the rack.
    std::optional<RackEffect> effect() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    void rename(const PersonalEffectPreset& preset);
    void remove(const PersonalEffectPreset& preset);

    Studio& studio_;
    Uuid id_;
    EffectPresetLibrary& library_;
    QMenu* menu_;
};

} // namespace tq
