#pragma once
// WaveEditingStrip: the one row of editing controls above the waveform: the view group (analysis
// tint on an analysis wash) and the edit group (files tint on a plug-ins wash) of the editor
// command bar, compact, in a sideways scroll area without scroll bars, 38 high on the canvas
// colour. The row is never compressed: a narrow window scrolls it. `showFades` puts the on-wave
// quick controls at the head of the row, disabled while the studio cannot edit. Holds no state.
// Main thread only.
#include <QScrollArea>

namespace tq {

class EditorCommandBar;
class Studio;

class WaveEditingStrip : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int stripHeight = 38;

    explicit WaveEditingStrip(Studio& studio, bool showFades = false, QWidget* parent = nullptr);

    bool showFades() const { return showFades_; }
    // The row inside the scroll area.
    QWidget* row() const { return widget(); }

  protected:
    // Without bars, the wheel is how a mouse moves the row: turned either way it scrolls sideways.
    void wheelEvent(QWheelEvent* event) override;

  private:
    EditorCommandBar* bar_;
    bool showFades_;
};

// A row of controls on a wash of `color` at 0.07, padded 2 points each side (the strip's groups).
QWidget* washedGroup(QWidget* content, const QColor& color, QWidget* parent = nullptr);

} // namespace tq
