#pragma once
// BuiltInEffectsPanel: the built-in effects, one column per effect category (plug-ins excepted);
// a click adds a new slot of that kind, at its defaults, to the end of the active document's rack,
// expands it in the inspector and shows the inspector's effects. The buttons are enabled while a
// document is open, nothing is busy, A/B compare is off and the rack has room; the add itself
// checks that again, so a click queued before a change of state adds nothing.
//
// EffectsLibraryDock: the dock's "Effects" tab: the built-in panel beside the plug-in library.
// Main thread only.
// moc cannot parse the standard library's concepts that these bring in.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectKind.hpp"
#endif

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace tq {

class Studio;

class BuiltInEffectsPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Built-in effects";
    static constexpr const char* heading = "BUILT-IN EFFECTS · ADD TO ACTIVE FILE";
    // A rack holds at most this many effects.
    static constexpr std::size_t rackSlotLimit = 12;

    explicit BuiltInEffectsPanel(Studio& studio, QWidget* parent = nullptr);

    // Every category in declaration order but the plug-ins.
    static const std::vector<EffectCategory>& categories();
    static QString columnTitle(EffectCategory category);
    // The button label: the display name, or the shorter name a few kinds have.
    static QString label(EffectKind kind);
    // Whether an effect can be added now.
    static bool canAdd(const Studio& studio);
    // Adds a slot of `kind` as a click does; none when it cannot be added now.
    static std::optional<Uuid> add(Studio& studio, EffectKind kind);

    // One column: the title in the category's tint, then one button per kind.
    QWidget* categoryColumn(EffectCategory category);
    // Column width: 155 compact, 145 otherwise.
    int columnWidth() const;

    // The controls a selected slot of one kind shows in place of its parameter list, by kind tag;
    // set by that kind's own views.
    using SlotControls = std::function<QWidget*(Studio& studio, const Uuid& id)>;
    static std::map<int, SlotControls>& slotControls();

  protected:
    bool event(QEvent* event) override;

  private:
    void refresh();

    Studio& studio_;
    QHBoxLayout* columns_ = nullptr;
    std::vector<QWidget*> columnWidgets_;
    std::vector<std::pair<EffectKind, QWidget*>> buttons_;
    // While one of this panel's add buttons adds a slot (the new slot becomes the selected one).
    bool adding_ = false;
};

class EffectsLibraryDock : public QWidget {
    Q_OBJECT
  public:
    // `height`: what the dock gives the library (at least 155).
    EffectsLibraryDock(Studio& studio, int height, QWidget* parent = nullptr);

    // The plug-in library shown beside the built-in effects; set by the plug-in views. Without one
    // the built-in panel takes the whole width.
    using PluginLibrary = std::function<QWidget*(Studio& studio)>;
    static PluginLibrary& pluginLibrary();

    BuiltInEffectsPanel* builtIn() const { return builtIn_; }
    // The built-in panel's width in a dock `width` wide.
    static int builtInWidth(int width);

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    BuiltInEffectsPanel* builtIn_;
    QWidget* plugins_ = nullptr;
};

} // namespace tq
