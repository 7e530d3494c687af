#pragma once
// LaboratoryView: the "Audio laboratory" tool: measuring the edited region, shaping its loudness,
// learning a noise print and reducing noise, and adding a de-hum or a noise gate to the rack. It
// keeps no state: every value is a field of the Studio and every button a Studio command or an
// append to the rack. Two layouts, chosen by the compact-tool flag when the view is shown: an
// expanded page for a window and three columns side by side for a dock strip. Main thread only.
#include "main/audio/model/EffectKind.hpp"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tq {

struct AudioReport;
class DecimalField;
class NoiseProfilePlot;
class PanelCheckBox;
class SegmentedControl;
class Studio;
class ValueSlider;

// The plot of a report's momentary loudness: −60 … 0 LUFS from bottom to top, first value at the
// left edge and the last at the right.
class MomentaryPlot : public QWidget {
  public:
    MomentaryPlot(std::vector<double> values, QWidget* parent = nullptr);
    void paintPlot(class QPainter& painter, double width, double height) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> values_;
};

class LaboratoryView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Audio laboratory";
    static constexpr int toolWidth = 760;
    static constexpr int toolHeight = 740;
    // The most effects the rack may hold.
    static constexpr std::size_t rackLimit = 12;

    explicit LaboratoryView(Studio& studio, QWidget* parent = nullptr);
    ~LaboratoryView() override;

    void ensureLayout();
    bool compact() const { return compact_; }

    // The report block of one measurement.
    QWidget* reportView(const AudioReport& report) const;
    // One titled figure.
    static QWidget* metric(const QString& title, const QString& value, QWidget* parent = nullptr);
    // The header line under the expanded title: "Full file" or "Selected region · " and its length.
    static QString scopeText(const Studio& studio);
    // Whether the compact layout shows the studio's report now.
    static bool reportFresh(const Studio& studio);
    // Appends a de-hum or gate to the rack when a document is open, nothing is busy and the rack
    // holds fewer than 12 effects; returns whether it did.
    static bool appendEffect(Studio& studio, EffectKind kind);
    // The compact Cancel: asks the running loudness job to stop, when there is one.
    static void cancelLoudness(Studio& studio);

    // Controls, for tests and the renderer (null when the layout has none).
    QPushButton* analyseButton() const { return analyse_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyLoudnessButton() const { return applyLoudness_; }
    QToolButton* presetsButton() const { return presets_; }
    // The mode: a segmented control when compact, a pop-up picker when expanded.
    SegmentedControl* modeControl() const { return mode_; }
    QComboBox* modeBox() const { return modeBox_; }
    DecimalField* targetField() const { return targetField_; }
    ValueSlider* targetSlider() const { return targetSlider_; }
    ValueSlider* ceilingSlider() const { return ceilingSlider_; }
    ValueSlider* reductionSlider() const { return reductionSlider_; }
    ValueSlider* strengthSlider() const { return strengthSlider_; }
    PanelCheckBox* limitingToggle() const { return limiting_; }
    PanelCheckBox* dcToggle() const { return dc_; }
    QPushButton* learnButton() const { return learn_; }
    QPushButton* reduceButton() const { return reduce_; }
    QPushButton* dehumButton() const { return dehum_; }
    QPushButton* gateButton() const { return gate_; }
    QLabel* printLabel() const { return print_; }
    QLabel* scopeLabel() const { return scope_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* hintLabel() const { return hint_; }
    QWidget* reportBlock() const { return report_; }
    NoiseProfilePlot* noisePlot() const { return noisePlot_; }
    QWidget* page() const { return page_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    void sync();
    void syncReport();
    void normaliseTarget();

    QPointer<Studio> studio_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> root_;
    QWidget* page_ = nullptr;
    QWidget* reportHolder_ = nullptr;
    QWidget* report_ = nullptr;
    QLabel* hint_ = nullptr;
    int reportGeneration_ = 0;
    int shownGeneration_ = -1;
    QString shownLabel_;
    bool reportShown_ = false;
    QPushButton* analyse_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* applyLoudness_ = nullptr;
    QToolButton* presets_ = nullptr;
    SegmentedControl* mode_ = nullptr;
    QComboBox* modeBox_ = nullptr;
    DecimalField* targetField_ = nullptr;
    ValueSlider* targetSlider_ = nullptr;
    QLabel* targetValue_ = nullptr;
    ValueSlider* ceilingSlider_ = nullptr;
    QLabel* ceilingValue_ = nullptr;
    ValueSlider* reductionSlider_ = nullptr;
    QLabel* reductionValue_ = nullptr;
    ValueSlider* strengthSlider_ = nullptr;
    QLabel* strengthValue_ = nullptr;
    PanelCheckBox* limiting_ = nullptr;
    PanelCheckBox* dc_ = nullptr;
    QPushButton* learn_ = nullptr;
    QPushButton* reduce_ = nullptr;
    QPushButton* dehum_ = nullptr;
    QPushButton* gate_ = nullptr;
    QLabel* print_ = nullptr;
    QLabel* scope_ = nullptr;
    QLabel* status_ = nullptr;
    NoiseProfilePlot* noisePlot_ = nullptr;
};

} // namespace tq
