#pragma once
// LoudnessConsole: the loudness workbench of the dock's "Loudness" tab. A strip of delivery
// presets, the description row, five columns side by side (measure with three readings, the
// settings, the loudness change plot, the output meters, quick gain) and the delivery summary.
// Every setting lives in Studio; the console's only state is the preset choice it owns, which
// starts at "custom". Studio's changes update texts and enabled states in place (nothing is
// rebuilt); the play head repaints only the plot, and meter frames only the meters. Measuring and
// normalising are Studio's jobs: the console starts, cancels and shows them. Main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tq {

class DecimalField;
class LoudnessChangePlot;
class LoudnessPresetSelection;
class PanelCheckBox;
class SegmentedControl;
class Studio;
class ValueSlider;
struct LoudnessDeliveryPreset;

// One reading: title (9, muted), value "%.1f" or "—" (15 medium monospaced), unit (8, muted),
// painted on a fixed layout so three blocks share one baseline. Counts its paints.
class LoudnessReading : public QWidget {
    Q_OBJECT
  public:
    static constexpr int readingWidth = 73;
    LoudnessReading(const QString& title, const QString& unit, QWidget* parent = nullptr);
    void setValue(std::optional<double> value);
    const QString& text() const { return text_; }
    int paintCount() const { return paintCount_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_, unit_, text_;
    int paintCount_ = 0;
};

// A preset strip button: two centred lines (the name semibold, a 9-point note below) in the strip
// button look. Counts its paints.
class PresetStripButton : public QWidget {
    Q_OBJECT
  public:
    PresetStripButton(const QString& name, const QString& line, const QColor& tint,
                      QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    const QString& name() const { return name_; }
    int paintCount() const { return paintCount_; }
    QSize sizeHint() const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString name_, line_;
    QColor tint_;
    bool selected_ = false;
    bool pressed_ = false;
    int paintCount_ = 0;
};

class LoudnessConsole : public QWidget {
    Q_OBJECT
  public:
    explicit LoudnessConsole(Studio& studio, QWidget* parent = nullptr);

    // Whether the studio's report describes the audio now: same revision, document, selection and
    // channel as when it was published (the laboratory's freshness reads the same four).
    static bool current(const Studio& studio);
    // The active preset: the chosen one while the studio's settings still match it.
    static const LoudnessDeliveryPreset* preset(const Studio& studio, const QString& choice);
    // "%.1f" of a reading, or "—".
    static QString readingText(std::optional<double> value);
    // The summary line: the active preset's delivery check, else the custom line.
    static QString summary(const Studio& studio, const LoudnessDeliveryPreset* active, bool current);

    LoudnessPresetSelection& choice() const { return *choice_; }
    const LoudnessDeliveryPreset* activePreset() const;

    // The parts, for tests.
    const std::vector<PresetStripButton*>& presetButtons() const { return presets_; }
    PresetStripButton* customButton() const { return custom_; }
    LoudnessReading* reading(int index) const { return readings_[size_t(index)]; }
    QPushButton* measureButton() const { return measure_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* sourceButton() const { return source_; }
    QPushButton* applyTargetButton() const { return applyTarget_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* applyGainButton() const { return applyGain_; }
    SegmentedControl* modeControl() const { return mode_; }
    DecimalField* targetField() const { return target_; }
    ValueSlider* targetSlider() const { return targetSlider_; }
    DecimalField* ceilingField() const { return ceiling_; }
    DecimalField* gainField() const { return gain_; }
    ValueSlider* gainSlider() const { return gainSlider_; }
    PanelCheckBox* limitingToggle() const { return limiting_; }
    PanelCheckBox* dcToggle() const { return dc_; }
    PanelCheckBox* protectToggle() const { return protect_; }
    LoudnessChangePlot* plot() const { return plot_; }
    QWidget* metersColumn() const { return meters_; }
    QLabel* label() const { return label_; }
    QLabel* descriptionLabel() const { return description_; }
    QLabel* scopeLabel() const { return scope_; }
    QLabel* summaryLabel() const { return summary_; }

  private:
    void sync();
    void buildMeters(bool multichannel);

    QPointer<Studio> studio_;
    LoudnessPresetSelection* choice_;
    std::vector<PresetStripButton*> presets_;
    PresetStripButton* custom_ = nullptr;
    std::vector<LoudnessReading*> readings_;
    QLabel* description_ = nullptr;
    QPushButton* source_ = nullptr;
    QLabel* scope_ = nullptr;
    QPushButton* measure_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* label_ = nullptr;
    QLabel* presetNote_ = nullptr;
    SegmentedControl* mode_ = nullptr;
    DecimalField* target_ = nullptr;
    ValueSlider* targetSlider_ = nullptr;
    DecimalField* ceiling_ = nullptr;
    PanelCheckBox* protect_ = nullptr;
    PanelCheckBox* limiting_ = nullptr;
    PanelCheckBox* dc_ = nullptr;
    QPushButton* applyTarget_ = nullptr;
    QPushButton* undo_ = nullptr;
    LoudnessChangePlot* plot_ = nullptr;
    QWidget* meters_ = nullptr;
    QVBoxLayout* metersLayout_ = nullptr;
    std::optional<bool> multichannel_;
    DecimalField* gain_ = nullptr;
    ValueSlider* gainSlider_ = nullptr;
    QPushButton* applyGain_ = nullptr;
    QLabel* summary_ = nullptr;
};

} // namespace tq
