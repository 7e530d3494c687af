#pragma once
// DirectEffectsDock: the workspace dock's "Direct" tab. A header (scrolling sideways) with the
// sound-character, all-enabled-controls and before/after switches and the render, audition, stop,
// cancel and apply actions; the history row with the file's settings undo and the status of the
// rack; the render's progress; the before/after comparison with its larger window; the category
// rail, the effect row and the module panels (or the character panel); the model's message.
//
// The dock holds no state of its own: it reads the model, the studio and the workspace layout and
// forwards actions. A change of the active file or of its revision drops the preview; hiding the
// dock stops an audition. The panel row is rebuilt only when what it shows changes (the selected
// effect, the enabled set under "All enabled controls", the band count, the file); a knob drag or
// a typed value updates the panels in place, so every widget and the focus stay. Builds and paints
// without a shown window. Main thread only.
#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <QColor>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace tq {

class CharacterPanel;
class DirectEffectsModel;
class DirectModulePanel;
class DirectWaveComparison;
class PanelCheckBox;
class Studio;
class WorkspacePreferences;

// The six categories the dock shows, in rail order.
const std::array<EffectCategory, 6>& directCategories();
// The category holding `selected` (equalization when none does).
EffectCategory directSelectedCategory(EffectKind selected);
// The family colours, in rail order: cyan, orange, mint, purple, blue, pink.
const std::array<QColor, 6>& directFamilyColors();
QColor directFamilyColor(EffectKind kind);
// "enabled/kinds" of a category for a module list.
QString directCategoryCount(EffectCategory category, const std::vector<RackEffect>& modules);
// The modules whose panels are shown.
std::vector<RackEffect> directControlModules(const std::vector<RackEffect>& modules, EffectKind selected,
                                             bool allEnabled);

class DirectEffectsDock : public QWidget {
    Q_OBJECT
  public:
    DirectEffectsDock(WorkspacePreferences& layout, Studio& studio, DirectEffectsModel& model,
                      QWidget* parent = nullptr);
    ~DirectEffectsDock() override;

    // Widgets, for tests and renders.
    QPushButton* button(const QString& title) const;
    PanelCheckBox* characterSwitch() const { return character_; }
    PanelCheckBox* allControls() const { return allControls_; }
    PanelCheckBox* splitSwitch() const { return split_; }
    QLabel* status() const { return status_; }
    QLabel* message() const { return message_; }
    QProgressBar* progress() const { return progress_; }
    QWidget* comparisonRow() const { return comparisonRow_; }
    DirectWaveComparison* comparison() const { return comparison_; }
    QWidget* mainArea() const { return mainArea_; }
    CharacterPanel* characterPanel() const { return characterPanel_; }
    const std::vector<DirectModulePanel*>& panels() const { return panels_; }
    QAbstractButton* categoryButton(EffectCategory category) const;
    QCheckBox* enableBox(EffectKind kind) const;
    // The effect row's button of a kind; its "selected" property tells whether it is drawn selected.
    QPushButton* effectButton(EffectKind kind) const;
    QWidget* rail() const { return rail_; }
    QScrollArea* header() const { return header_; }
    // The one scroll area under the header.
    QScrollArea* body() const { return body_; }
    // How many times the panel row was built.
    int panelBuilds() const { return panelBuilds_; }

    // Shows the models again (the panel row rebuilt only when its content changed).
    void sync();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    Uuid file() const;
    void syncPanels();
    void syncEffectRow();
    void expandComparison();
    void scheduleSync();

    WorkspacePreferences& layout_;
    Studio& studio_;
    DirectEffectsModel& model_;
    PanelCheckBox* character_;
    PanelCheckBox* allControls_;
    PanelCheckBox* split_;
    std::map<QString, QPushButton*> buttons_;
    QScrollArea* header_;
    QScrollArea* body_;
    QLabel* status_;
    QProgressBar* progress_;
    QWidget* comparisonRow_;
    DirectWaveComparison* comparison_;
    QWidget* mainArea_;
    CharacterPanel* characterPanel_;
    QWidget* controlsArea_;
    QWidget* rail_;
    std::map<int, QAbstractButton*> categoryButtons_;
    QLabel* total_;
    QWidget* effectRow_;
    QHBoxLayout* effectLayout_;
    std::optional<EffectCategory> effectRowCategory_;
    std::map<int, QCheckBox*> enableBoxes_;
    std::map<int, QPushButton*> effectButtons_;
    QWidget* panelRow_;
    QHBoxLayout* panelLayout_;
    std::vector<DirectModulePanel*> panels_;
    std::vector<QWidget*> panelDividers_;
    QLabel* message_;
    // What the panel row shows: the file, the kinds shown, the parametric EQ's band count.
    struct PanelKey {
        Uuid file;
        std::vector<int> kinds;
        double bands = -1;
        // The grid width follows the workspace's horizontal-controls setting.
        bool horizontal = true;
        bool operator==(const PanelKey&) const = default;
    };
    std::optional<PanelKey> panelKey_;
    int panelBuilds_ = 0;
    // The file and revision last seen: a change of either drops the preview.
    std::optional<Uuid> seenFile_;
    int seenRevision_ = 0;
    bool syncPending_ = false;
};

// Registers the maker of the "Direct" tab (the shared workspace preferences, the studio and the
// shared direct effects model).
void registerDirectEffectsTab();

} // namespace tq
