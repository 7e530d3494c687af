#pragma once
// RepairMasterPanel: the "Restoration & Mastering" tool. The user picks one of the four repair
// tools, sets its controls, hears it live while the document plays (through the panel's own
// RepairPreview), watches the before/after waveform, spectrum and stereo width, and commits it
// with Apply as one undoable edit; presets of the tool come from a menu and the current settings
// can be kept as a personal preset. Two layouts, chosen by the compact-tool flag when the panel is
// shown: a tall expanded column for a window, a sideways strip for the dock.
//
// Lifecycle: being shown (not a minimised window coming back) prepares the preview; a new settings
// signature switches the preview on and updates it; a selection change updates it; A/B compare,
// the edited channel, the active document and the revision prepare it again; being hidden (a tab
// left, Back, the tool replaced, its window closed) or destroyed cancels it and resumes plain
// playback. Main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tq {

class FinishPresetLibrary;
class LiveSpectrumView;
class RepairAudioGraph;
class RepairLivePlots;
class RepairMasterSettings;
class RepairPreview;
class Studio;
class ValueSlider;


class RepairMasterPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Restoration & Mastering";
    static constexpr int toolWidth = 960;
    static constexpr int toolHeight = 940;

    // The panel takes ownership of `preview`.
    RepairMasterPanel(Studio& studio, RepairMasterSettings& settings, RepairPreview* preview,
                      FinishPresetLibrary& presets, QWidget* parent = nullptr);
    ~RepairMasterPanel() override;

    // Builds the layout the host asks for now (showing does it too).
    void ensureLayout();
    bool compact() const { return compact_; }
    RepairPreview& preview() const { return *preview_; }

    // The expanded layout's line under the tool picker.
    static QString description(const QString& tool);
    // "Save as my preset…": asks for a name, then keeps the settings under it.
    void saveAsPreset();

    // Controls, for tests and the renderer.
    QToolButton* toolPicker() const { return tool_; }
    QToolButton* presetsButton() const { return presetsButton_; }
    QMenu* presetsMenu() const { return presetsMenu_; }
    QPushButton* previewSwitch() const { return switch_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* playButton() const { return play_; }
    QLabel* scopeLabel() const { return scope_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* descriptionLabel() const { return description_; }
    RepairAudioGraph* graph() const { return graph_; }
    RepairLivePlots* livePlots() const { return livePlots_; }
    LiveSpectrumView* compactSpectrum() const { return spectrum_; }
    QWidget* graphColumn() const { return graphColumn_; }
    QWidget* body() const { return content_; }
    // The tool controls' sliders in order (sensitivity; or three bands; or three bands and mix).
    const std::vector<ValueSlider*>& sliders() const { return sliders_; }
    // The value texts beside them, in the same order.
    const std::vector<QLabel*>& values() const { return values_; }
    // A button of the tool controls by its label.
    QPushButton* toolButton(const QString& label) const;
    // How many times the panel asked the preview to prepare.
    int prepares() const { return prepares_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    void buildToolControls();
    void rebuildPresetsMenu();
    void sync();
    void syncValues();
    void fitCompact();
    void settingsChanged();
    void prepare();
    void update();
    void cancel();

    QPointer<Studio> studio_;
    RepairMasterSettings& settings_;
    RepairPreview* preview_;
    FinishPresetLibrary& presets_;
    bool compact_ = false;
    bool built_ = false;
    bool shown_ = false;
    bool noticed_ = false;
    QString signature_;
    QString builtTool_;
    std::optional<QString> activeID_;
    int prepares_ = 0;

    QPointer<QWidget> root_;
    QWidget* content_ = nullptr;
    QToolButton* tool_ = nullptr;
    QMenu* toolMenu_ = nullptr;
    QToolButton* presetsButton_ = nullptr;
    QMenu* presetsMenu_ = nullptr;
    QPushButton* switch_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* play_ = nullptr;
    QLabel* scope_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* description_ = nullptr;
    RepairAudioGraph* graph_ = nullptr;
    RepairLivePlots* livePlots_ = nullptr;
    LiveSpectrumView* spectrum_ = nullptr;
    QWidget* graphColumn_ = nullptr;
    // The compact layout's one scroll area (graphs and settings).
    QScrollArea* area_ = nullptr;
    QWidget* controls_ = nullptr;
    std::vector<ValueSlider*> sliders_;
    std::vector<QLabel*> values_;
    std::vector<QPushButton*> toolButtons_;
};

} // namespace tq
