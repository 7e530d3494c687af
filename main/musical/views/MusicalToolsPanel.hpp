#pragma once
// MusicalToolsPanel: the "Tempo, pitch & timing" tool: the document's bars-and-beats grid (changed
// through Studio::updateMusicGrid), tempo change and stretch, pitch shift, detection and tuning,
// and timing anchors with quantise; the MusicTools settings are bound to their setters and every
// button calls one Studio command. The window form scrolls vertically; the compact form for the
// dock is a sideways-scrolling strip of the four groups. Values are updated in place from the
// models' signals (no widget is made or destroyed); a play-head tick reaches nothing here.
// Main thread only.
#include "main/workspace/views/ToolForm.hpp"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tq {

class MusicTools;
class NumberField;
class Studio;
class ValueSlider;

class MusicalToolsPanel : public ToolForm {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Tempo, pitch & timing";
    static constexpr int toolWidth = 610;
    static constexpr int toolHeight = 740;
    static constexpr int groupWidths[] = {340, 300, 370, 300};

    MusicalToolsPanel(Studio& studio, MusicTools& tools, QWidget* parent = nullptr);

    // A control by its accessible name ("Grid BPM", "Snap to grid", "Change tempo", ...).
    QWidget* control(const QString& name) const;
    QLabel* scopeText() const { return scope_; }
    QLabel* statusText() const { return status_; }
    QLabel* lastChangeText() const { return lastChange_; }
    QLabel* swingText() const { return swingText_; }
    QLabel* strengthText() const { return strengthText_; }
    QLabel* tempoText() const { return tempoText_; }
    QLabel* preserveNote() const { return preserveNote_; }
    QLabel* detectedText() const { return detected_; }
    QWidget* body() const { return body_; }

  protected:
    QWidget* build(bool compact) override;
    bool event(QEvent* event) override;
    void forget() override;

  private:
    QWidget* gridGroup(bool compact);
    QWidget* tempoGroup(bool compact);
    QWidget* pitchGroup(bool compact);
    QWidget* quantiseGroup(bool compact);
    void refreshGrid();
    void refreshTools();
    void refreshScope();
    void refreshHistory();
    void refreshStatus();
    void refreshEnabled();

    QFont bodyFont() const;

    Studio& studio_;
    MusicTools& music_;
    bool compactForm_ = false;
    bool building_ = false;
    QWidget* body_ = nullptr;
    QCheckBox* showBars_ = nullptr;
    QCheckBox* snap_ = nullptr;
    NumberField* bpm_ = nullptr;
    QComboBox* beats_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* division_ = nullptr;
    ValueSlider* swing_ = nullptr;
    QLabel* swingText_ = nullptr;
    QLabel* tempoText_ = nullptr;
    NumberField* targetBPM_ = nullptr;
    QCheckBox* preserve_ = nullptr;
    QLabel* preserveNote_ = nullptr;
    NumberField* stretch_ = nullptr;
    NumberField* semitones_ = nullptr;
    NumberField* cents_ = nullptr;
    QLabel* detected_ = nullptr;
    QComboBox* note_ = nullptr;
    NumberField* reference_ = nullptr;
    QPushButton* tune_ = nullptr;
    ValueSlider* sensitivity_ = nullptr;
    ValueSlider* strength_ = nullptr;
    QLabel* strengthText_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QLabel* scope_ = nullptr;
    QLabel* lastChange_ = nullptr;
    QLabel* status_ = nullptr;
};

// Studio's command that opens the tool: nothing without a file; the target tempo copied from the
// grid (no settings step); the panel presented in the dock at 610 × 740.
void showMusicalTools(Studio& studio);

} // namespace tq
