#pragma once
// MultibandControls: the editor of one multiband rack slot. Compact (effect card, inspector, the
// dock's selected effect): headed "4-BAND MASTERING" with the expander and the slot's presets, the
// graph, zoom buttons, the spectrum display settings, legends and notes, the crossovers,
// "Detection", one column per band (solo, bypass, freeze, reduction meter, its seven parameters),
// wet mix and output trim, and the solo warning. Expanded (the "Multiband mastering" window): the
// graph beside the display settings and zoom, the five global parameters and "Detection" in a row,
// the four band columns side by side, and a status line.
//
// Every parameter change goes through the rack parameter binding into Studio's rack (so the live
// chain and Apply use it, and the settings history records it); the zoom range and the frozen bands
// belong to this instance alone (its own plot and freeze states) and are never stored. The view
// reads the slot again on each RackViewUpdates change; a slot that has left the rack shows the
// defaults and writes nothing. Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <array>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tq {

class MultibandFreezeState;
class MultibandGraph;
class MultibandPlotState;
class MultibandReductionMeter;
class MultibandSpectrumControls;
class SegmentedControl;
class Studio;

class MultibandControls : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Multiband mastering";
    static constexpr int windowHeight = 620;
    static constexpr int windowMinimumWidth = 1000;

    MultibandControls(Studio& studio, const Uuid& id, bool expanded, QWidget* parent = nullptr);

    const Uuid& id() const { return id_; }
    bool expanded() const { return expanded_; }
    // The slot: the first in the rack with the id, else a default placeholder (never stored).
    RackEffect effect() const;
    // The binding of one key of the multiband table, with its row's range and default.
    DoubleBinding value(const std::string& key) const;
    // On above 0.5; switching writes 1 or 0 through value(key).
    bool flag(const std::string& key) const;
    void setFlag(const std::string& key, bool on);
    bool anySolo() const;

    // Opens the "Multiband mastering" window with a fresh expanded view of the same slot; returns
    // the window. `screenWidth` is the visible width of the main screen, if there is one.
    QWidget* showExpanded();
    static QWidget* showExpanded(Studio& studio, const Uuid& id, std::optional<double> screenWidth);

    MultibandFreezeState& freezeState() const { return *freeze_; }
    MultibandPlotState& plotState() const { return *plot_; }
    MultibandGraph* graph() const { return graph_; }
    MultibandSpectrumControls* spectrumControls() const { return spectrum_; }
    QPushButton* expander() const { return expander_; }
    // "Full", then the three narrower ranges.
    const std::vector<QPushButton*>& zoomButtons() const { return zoom_; }
    QPushButton* freezeButton(int band) const { return bands_.at(size_t(band)).freeze; }
    QWidget* freezeMark(int band) const { return bands_.at(size_t(band)).mark; }
    QCheckBox* soloBox(int band) const { return bands_.at(size_t(band)).solo; }
    QCheckBox* bypassBox(int band) const { return bands_.at(size_t(band)).bypass; }
    MultibandReductionMeter* meter(int band) const { return bands_.at(size_t(band)).meter; }
    // Compact: the segmented pair; expanded: the pop-up.
    SegmentedControl* detectionPair() const { return detectionPair_; }
    QComboBox* detectionMenu() const { return detectionMenu_; }
    // Compact: the orange solo warning (hidden without solo); expanded: the status line.
    QLabel* soloLine() const { return soloLine_; }

    // The compact form's height follows its width (its grids wrap).
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Band {
        QCheckBox* solo = nullptr;
        QCheckBox* bypass = nullptr;
        QPushButton* freeze = nullptr;
        QWidget* mark = nullptr;
        MultibandReductionMeter* meter = nullptr;
    };

    void buildCompact();
    void buildExpanded();
    QWidget* header();
    QWidget* zoomRow(bool shortLabels);
    QWidget* bandColumn(int band);
    void refresh();
    void refreshFreeze();

    Studio& studio_;
    Uuid id_;
    bool expanded_;
    MultibandFreezeState* freeze_;
    MultibandPlotState* plot_;
    MultibandGraph* graph_ = nullptr;
    MultibandSpectrumControls* spectrum_ = nullptr;
    QPushButton* expander_ = nullptr;
    std::vector<QPushButton*> zoom_;
    std::array<Band, 4> bands_{};
    SegmentedControl* detectionPair_ = nullptr;
    QComboBox* detectionMenu_ = nullptr;
    QLabel* soloLine_ = nullptr;
};

} // namespace tq
