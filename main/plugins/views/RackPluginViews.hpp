#pragma once
// The LV2 rack manager's two windows. RackPluginBrowser, the tool "Add rack plug-in": a picker of
// the installed LV2 effects, "Rescan" and "Add to rack", and the manager's status line.
// RackPluginEditor, the tool of one slot's editor: the slot's name, the plug-in's own editor
// (NativePluginEditor) in a scroll area at exactly the model's size, the status line and a fixed
// note. Both are disabled as a whole while the studio is busy and follow the manager's changes.
// Main thread only.
#include <QWidget>

#include <memory>

class QAbstractButton;
class QComboBox;
class QLabel;
class QScrollArea;

namespace tq {

class RackPluginManager;
class Studio;
struct RackPluginEditorModel;
class LV2EditorController;

class RackPluginBrowser : public QWidget {
    Q_OBJECT
  public:
    RackPluginBrowser(RackPluginManager& manager, Studio& studio, QWidget* parent = nullptr);

    QComboBox* picker() const { return picker_; }
    QAbstractButton* rescanButton() const { return rescan_; }
    QAbstractButton* addButton() const { return add_; }
    QLabel* messageLabel() const { return message_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    RackPluginManager& manager_;
    Studio& studio_;
    QComboBox* picker_;
    QAbstractButton* rescan_;
    QAbstractButton* add_;
    QLabel* message_;
};

// A native child window that shows the controller's UI while it is shown, and gives the UI back
// when it goes, so the UI outlives the editor view and survives a reopening.
class NativePluginEditor : public QWidget {
    Q_OBJECT
  public:
    explicit NativePluginEditor(LV2EditorController& controller, QWidget* parent = nullptr);
    ~NativePluginEditor() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    LV2EditorController& controller_;
    std::weak_ptr<void> alive_;
};

class RackPluginEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* note =
        "Live playback follows your controls. Apply the complete chain from the rack.";

    // `model` belongs to the manager's editors (its address stays while the slot is in the rack).
    RackPluginEditor(RackPluginEditorModel& model, Studio& studio, const QString& name,
                     QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return scroll_; }
    QLabel* messageLabel() const { return message_; }
    // Follows the model after the controller, its size or message changed.
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RackPluginEditorModel& model_;
    Studio& studio_;
    QScrollArea* scroll_ = nullptr;
    QLabel* message_;
    NativePluginEditor* native_ = nullptr;
};

} // namespace tq
