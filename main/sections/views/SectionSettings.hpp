#pragma once
// SectionSettings: the "Section settings" tool: name, gain and fades of one section, typed into the
// form Studio keeps for that section (so closing and reopening loses nothing; every field change
// is a settings step) and applied with "Update section" as one section edit. Compact in the dock
// (three columns, the third 190 wide), else the window form (title and eight rows). Main thread only.
#include "main/workspace/views/ToolForm.hpp"

// moc (Qt 6.4) cannot parse the C++20 library headers this pulls in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

class QLabel;
class QLineEdit;
class QPushButton;

namespace tq {

class NumberField;
class SectionSettingsForm;
class Studio;
class ValueSlider;

class SectionSettings : public ToolForm {
    Q_OBJECT
  public:
    static constexpr int toolWidth = 430;
    static constexpr int toolHeight = 330;

    SectionSettings(Studio& studio, const Uuid& id, QWidget* parent = nullptr);

    SectionSettingsForm& form() const { return form_; }
    QLineEdit* nameField() const { return name_; }
    ValueSlider* gainSlider() const { return gain_; }
    QLabel* gainText() const { return gainText_; }
    NumberField* fadeInField() const { return fadeIn_; }
    NumberField* fadeOutField() const { return fadeOut_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    // Applies the form to the section ("Section settings").
    void update();

  protected:
    QWidget* build(bool compact) override;
    void forget() override;
    bool event(QEvent* event) override;

  private:
    Studio& studio_;
    Uuid id_;
    SectionSettingsForm& form_;
    bool building_ = false;
    QLineEdit* name_ = nullptr;
    ValueSlider* gain_ = nullptr;
    QLabel* gainText_ = nullptr;
    NumberField* fadeIn_ = nullptr;
    NumberField* fadeOut_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
};

} // namespace tq
