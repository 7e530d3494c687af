#pragma once
// The centre column of the main window while a document is open: the file tabs, the listening
// controls, the editor box (view-mode bar, overview strip, editing strip, ruler, waveform surface
// with its overlays, legend), the selection card and the status row. Each part follows only the
// Studio values it shows, so a play-head tick reaches the ruler and the canvas overlay alone.
// Main thread only.
#include <QWidget>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace tq {

class Studio;
class WorkspacePreferences;
class AudioCanvas;
class PlaybackRuler;
class SectionLane;
class TabDragState;
class SpectralSelectionControls;

// The strip of document tabs, in a horizontal scroll area 38 high that centres the active tab.
// Tabs are kept per document and moved when the order changes, so a tab drag survives the live
// reorder it causes; dragging a tab over another moves it there (TabDrag).
class FileTabs : public QWidget {
    Q_OBJECT
  public:
    static constexpr int stripHeight = 38;
    explicit FileTabs(Studio& studio, QWidget* parent = nullptr);
    // The tab widgets in strip order.
    const std::vector<QWidget*>& tabs() const { return tabs_; }
    QPushButton* selectButton(size_t index) const;
    TabDragState& dragState() const { return *dragState_; }

  private:
    void sync();
    void centreActive();
    Studio& studio_;
    TabDragState* dragState_;
    QScrollArea* scroll_;
    QWidget* row_;
    QToolButton* plus_;
    std::vector<QWidget*> tabs_;
};

// The Start, End and Duration fields over the selection.
class SelectionCard : public QWidget {
    Q_OBJECT
  public:
    explicit SelectionCard(Studio& studio, QWidget* parent = nullptr);
    QLineEdit* field(const QString& title) const;
    QComboBox* units() const { return units_; }

  private:
    void refresh();
    void commit(const QString& title);
    // The text field `index` shows for the model's selection.
    QString shownText(size_t index) const;
    Studio& studio_;
    QComboBox* units_;
    std::vector<QLineEdit*> fields_;
};

// The stack of the waveform surface and what is drawn over it.
class WaveformSurface : public QWidget {
    Q_OBJECT
  public:
    explicit WaveformSurface(Studio& studio, QWidget* parent = nullptr);
    AudioCanvas* canvas() const { return canvas_; }
    bool scrolls() const;
    // The frequency label overlay (shown in "Hybrid" and "Spectral" modes with at most 2 channels).
    QWidget* frequencyOverlay() const { return labels_; }
    QLabel* caption() const { return caption_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();
    Studio& studio_;
    QScrollArea* scroll_;
    AudioCanvas* canvas_;
    QLabel* caption_;
    QWidget* labels_;
    QWidget* badge_;
};

class EditorArea : public QWidget {
    Q_OBJECT
  public:
    EditorArea(Studio& studio, WorkspacePreferences& preferences, QWidget* parent = nullptr);

    FileTabs* fileTabs() const { return tabs_; }
    QWidget* editorBox() const { return editor_; }
    QWidget* overview() const { return overview_; }
    SpectralSelectionControls* spectralControls() const { return spectral_; }
    PlaybackRuler* ruler() const { return ruler_; }
    SectionLane* sectionLane() const { return sectionLane_; }
    WaveformSurface* surface() const { return surface_; }
    SelectionCard* selectionCard() const { return card_; }
    QLabel* zoomReadout() const { return zoom_; }
    QLabel* legendHint() const { return hint_; }
    QPushButton* formatButton() const { return format_; }

    // A short editor (a tall tool in the dock) sets aside the overview strip and the legend, and
    // its view bar comes closer to the waveform, so the waveform keeps its height.
    void setShort(bool isShort);
    bool isShort() const { return short_; }
    // The least height with every row shown.
    int fullMinimumHeight() const;

  private:
    void refreshMode();
    void refreshStatus();
    Studio& studio_;
    WorkspacePreferences& preferences_;
    FileTabs* tabs_;
    QWidget* editor_;
    QComboBox* modes_;
    QLabel* zoom_;
    SpectralSelectionControls* spectral_;
    QWidget* overviewRow_;
    QWidget* overview_;
    QWidget* editingStrip_;
    SectionLane* sectionLane_;
    QWidget* rulerRow_;
    PlaybackRuler* ruler_;
    QWidget* rulerInset_;
    QWidget* overviewInset_;
    WaveformSurface* surface_;
    QLabel* hint_;
    SelectionCard* card_;
    QProgressBar* progress_;
    // Stops the work holding busy where it can be stopped (a project being opened or saved).
    QPushButton* cancelBusy_;
    QLabel* status_;
    QPushButton* format_;
    QWidget* modeBar_;
    QWidget* legend_;
    bool short_ = false;
};

} // namespace tq
