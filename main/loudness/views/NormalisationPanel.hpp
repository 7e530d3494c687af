#pragma once
// NormalisationPanel: the "Normalise audio" tool. It edits the normalisation settings Studio keeps
// (mode, target, ceiling, limiting, DC removal, true-peak protection), offers five target
// shortcuts and starts the normalisation job. Two layouts: a tall expanded column, and three
// sideways-scrolling columns when the host marks it compact (compactTool); the layout is chosen
// when the view is shown. No state of its own: every control writes Studio at once, and sync()
// shows Studio's values whenever it publishes. Main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tq {

class DecimalField;
class PanelCheckBox;
class SegmentedControl;
class Studio;
class ValueSlider;

class NormalisationPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Normalise audio";
    static constexpr int toolWidth = 540;
    static constexpr int toolHeight = 450;

    explicit NormalisationPanel(Studio& studio, QWidget* parent = nullptr);

    // Builds the layout the host asks for now (the first show does it too).
    void ensureLayout();
    bool compact() const { return compact_; }

    // The scope line of the expanded layout: "Whole file" or "Selected time range", " · ", and
    // "All channels" or the selected channel's name.
    static QString scopeLine(const Studio& studio);

    // The controls, for tests.
    SegmentedControl* modeControl() const { return mode_; }
    DecimalField* targetField() const { return target_; }
    QLabel* unitLabel() const { return unit_; }
    QToolButton* presetsButton() const { return presets_; }
    QMenu* presetsMenu() const { return menu_; }
    ValueSlider* ceilingSlider() const { return ceilingSlider_; }
    DecimalField* ceilingField() const { return ceilingField_; }
    QWidget* ceilingRow() const { return ceilingRow_; }
    QWidget* peakColumn() const { return peakColumn_; }
    PanelCheckBox* limitingToggle() const { return limiting_; }
    PanelCheckBox* dcToggle() const { return dc_; }
    PanelCheckBox* protectToggle() const { return protect_; }
    QLabel* peakCaption() const { return peakCaption_; }
    QLabel* limitingCaption() const { return limitingCaption_; }
    QLabel* scopeLabel() const { return scope_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* wholeFileButton() const { return wholeFile_; }
    QPushButton* applyButton() const { return apply_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    void sync();

    QPointer<Studio> studio_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> body_;
    SegmentedControl* mode_ = nullptr;
    DecimalField* target_ = nullptr;
    QLabel* unit_ = nullptr;
    QToolButton* presets_ = nullptr;
    QMenu* menu_ = nullptr;
    ValueSlider* ceilingSlider_ = nullptr;
    DecimalField* ceilingField_ = nullptr;
    QLabel* ceilingValue_ = nullptr;
    QWidget* ceilingRow_ = nullptr;
    QWidget* peakColumn_ = nullptr;
    PanelCheckBox* limiting_ = nullptr;
    PanelCheckBox* dc_ = nullptr;
    PanelCheckBox* protect_ = nullptr;
    QLabel* peakCaption_ = nullptr;
    QLabel* limitingCaption_ = nullptr;
    QLabel* scope_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* wholeFile_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace tq
