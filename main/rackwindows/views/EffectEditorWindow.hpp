#pragma once
// The effect editor window of one rack slot: a floating utility window registered with the tool
// windows under the slot's tool name ("Compressor · 1A2B3C"), hidden rather than closed and reused
// with fresh content by the next showEffectEditor of the same slot. Its content,
// EffectEditorWindow, is the transport strip (Play/Pause, "Bypass effect", "LIVE RACK"), a divider
// and the editor proper: the parametric EQ's detached controls, the dynamics or character panel
// expanded in a scroller, or "This effect has been removed from the rack." while the slot is not
// in the Studio's rack (or the Studio is gone: windows outlive Studios, so the content holds it
// weakly). Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tq {

class PanelCheckBox;
class Studio;

// Opens the slot's editor window, or brings its window forward with fresh content; returns the
// window, or null when the slot is not in the rack. `screenWidth` is the visible width of the main
// screen (taken from the primary screen when not given; none without a screen).
QWidget* showEffectEditor(Studio& studio, const Uuid& id);
QWidget* showEffectEditor(Studio& studio, const Uuid& id, std::optional<double> screenWidth);

class EffectEditorWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* removedNotice = "This effect has been removed from the rack.";

    EffectEditorWindow(Studio& studio, const Uuid& id, QWidget* parent = nullptr);

    // What the editor proper shows.
    enum class Body { none, parametric, dynamics, character, removed };
    Body body() const { return body_; }
    // The slot, if the Studio still has it in its rack.
    std::optional<RackEffect> effect() const;
    const Uuid& id() const { return id_; }

    QPushButton* playButton() const { return play_; }
    PanelCheckBox* bypassBox() const { return bypass_; }
    // The editor proper's widget: the EQ controls, the panel inside the scroller, or the notice.
    QWidget* editor() const { return editor_; }
    QScrollArea* scroller() const { return scroller_; }

    void refresh();

  private:
    void rebuild(Body body);
    void bypassClicked(bool checked);

    QPointer<Studio> studio_;
    Uuid id_;
    Body body_ = Body::none;
    QVBoxLayout* stack_;
    QPushButton* play_;
    PanelCheckBox* bypass_;
    QWidget* proper_ = nullptr;
    QWidget* editor_ = nullptr;
    QScrollArea* scroller_ = nullptr;
};

} // namespace tq
