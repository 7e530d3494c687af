#pragma once
// The effects dock's pages under "Controls": the fades and gain envelope page (FadesPage, with the
// fade picture FadeCurve and the EnvelopeEditor), the edit commands page (EditsPage) and the
// controls of the selected effect (SelectedEffectControls). Each is built once and follows Studio
// in place: a change updates texts, values and enabled states, and a field being typed keeps its
// focus and its text. Every control writes one Studio property or calls one Studio method.
// Main thread only.
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectKind.hpp"
#endif

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tq {

class ClampedField;
class EnvelopeEditor;
class PanelCheckBox;
class StepSlider;
class Studio;

// The picture of a fade shape: grid, the fade in in the accent colour, the fade out in orange.
class FadeCurve : public QWidget {
  public:
    explicit FadeCurve(FadeShape shape, QWidget* parent = nullptr);
    void setShape(FadeShape shape);
    FadeShape shape() const { return shape_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    FadeShape shape_;
};

class FadesPage : public QWidget {
    Q_OBJECT
  public:
    explicit FadesPage(Studio& studio, QWidget* parent = nullptr);
    void sync();
    // While shown, a fade length out of bounds is put back at once (the page's clamp).
    void setActive(bool active);

    QComboBox* curvePicker() const { return curve_; }
    ClampedField* durationField() const { return duration_; }
    StepSlider* durationSlider() const { return slider_; }
    EnvelopeEditor* envelopeEditor() const { return envelope_; }
    FadeCurve* fadeCurve() const { return picture_; }

  private:
    void clampDuration();
    Studio& studio_;
    bool active_ = false;
    FadeCurve* picture_;
    QComboBox* curve_;
    PanelCheckBox* whole_;
    QWidget* durationRow_;
    ClampedField* duration_;
    StepSlider* slider_;
    QWidget* fadeButtons_;
    EnvelopeEditor* envelope_;
    QPushButton* addPoint_;
    PanelCheckBox* smooth_;
    PanelCheckBox* show_;
    QPushButton* applyEnvelope_;
    QWidget* notice_;
};

class EditsPage : public QWidget {
    Q_OBJECT
  public:
    explicit EditsPage(Studio& studio, QWidget* parent = nullptr);
    void sync();
    void setActive(bool active);

    StepSlider* gainSlider() const { return gain_; }
    QLabel* gainReadout() const { return readout_; }
    ClampedField* silenceField() const { return silence_; }

  private:
    void clampSilence();
    Studio& studio_;
    bool active_ = false;
    QLabel* readout_;
    StepSlider* gain_;
    QPushButton* cut_;
    QPushButton* paste_;
    QPushButton* deleteSelected_;
    QPushButton* trim_;
    QPushButton* undo_;
    QPushButton* redo_;
    QPushButton* swap_;
    QPushButton* mono_;
    QPushButton* duplicate_;
    QPushButton* replace_;
    ClampedField* silence_;
    QWidget* notice_;
};

// The selected slot's area: header (name and kind tag), its presets menu, the one group of
// controls for its kind, and the two preview buttons while a rendered preview exists. The header
// and preview buttons follow Studio in place; the kind group is made once per slot.
class SelectedEffectControls : public QWidget {
    Q_OBJECT
  public:
    SelectedEffectControls(Studio& studio, const Uuid& id, QWidget* parent = nullptr);
    const Uuid& id() const { return id_; }
    EffectKind kind() const { return kind_; }
    void sync();
    // The kind group's widget (null for none).
    QWidget* kindGroup() const { return group_; }

  private:
    Studio& studio_;
    Uuid id_;
    EffectKind kind_;
    QLabel* name_;
    QLabel* tag_;
    QWidget* group_ = nullptr;
    QWidget* previewRow_;
    QPushButton* hear_;
};

} // namespace tq
