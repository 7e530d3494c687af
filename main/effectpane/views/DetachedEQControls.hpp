#pragma once
// DetachedEQControls: the full editor of one parametric EQ slot, for the floating rack's card and
// the EQ editor window: the response graph (145 high), the frequency ruler, the spectrum controls,
// the add-point row, a horizontally scrolling row of band cards 151 high, and the hint.
//
// A card (182 wide) carries the band's number badge (it selects the band), its filter type picker,
// the frequency with its logarithmic slider, and the gain and Q rows with slider and field; the
// gain row is disabled for types 3 and up. The cards stand in frequency order and are numbered by
// it; when a band passes a neighbour its card moves, it is not made again. Every value goes
// through value(band, field), the rack parameter binding of that field, which is public and works
// without the widget being shown. A slot that has left the rack shows the default bands and
// writes nothing. Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <map>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace tq {

class EQAddPoint;
class EQTypePicker;
class ParameterSlider;
class ParametricGraph;
class RackViewUpdates;
class Studio;

// One band's card.
class EQBandCard : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cardWidth = 182;
    EQBandCard(Studio& studio, const Uuid& id, int band, QWidget* parent = nullptr);

    int band() const { return band_; }
    QPushButton* badge() const { return badge_; }
    EQTypePicker* picker() const { return picker_; }
    QLabel* frequencyLabel() const { return frequency_; }
    ParameterSlider* frequencySlider() const { return frequencySlider_; }
    QWidget* gainRow() const { return gainRow_; }
    ParameterSlider* gainSlider() const { return gainSlider_; }
    QLineEdit* gainField() const { return gainField_; }
    ParameterSlider* qSlider() const { return qSlider_; }
    QLineEdit* qField() const { return qField_; }

    // Reads the slot again: values, number, selection, the gain row's state.
    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    int band_;
    QPushButton* badge_ = nullptr;
    EQTypePicker* picker_ = nullptr;
    QLabel* frequency_ = nullptr;
    ParameterSlider* frequencySlider_ = nullptr;
    QWidget* gainRow_ = nullptr;
    ParameterSlider* gainSlider_ = nullptr;
    QLineEdit* gainField_ = nullptr;
    ParameterSlider* qSlider_ = nullptr;
    QLineEdit* qField_ = nullptr;
};

class DetachedEQControls : public QWidget {
    Q_OBJECT
  public:
    static constexpr int graphHeight = 145;
    static constexpr int rowHeight = 151;
    static constexpr const char* hint =
        "Drag graph points or frequency sliders · Shift on graph: gain only · Alt: frequency only";

    DetachedEQControls(Studio& studio, const Uuid& id, RackViewUpdates& updates, QWidget* parent = nullptr);

    // The slot shown: the rack's, or a fresh parametric EQ when it is gone.
    RackEffect eqEffect() const;
    // The binding of one field ("f", "g", "q", "t") of a band.
    static DoubleBinding value(Studio& studio, const Uuid& id, int band, char field);
    DoubleBinding value(int band, char field) const;
    // The frequency's slider binding: log10 of the clamped frequency; writes 10^x.
    static DoubleBinding frequencySlider(Studio& studio, const Uuid& id, int band);
    DoubleBinding frequencySlider(int band) const;

    ParametricGraph* graph() const { return graph_; }
    EQAddPoint* addPoint() const { return addPoint_; }
    QScrollArea* scroller() const { return scroller_; }
    // The card of a band, null when none is shown.
    EQBandCard* card(int band) const;
    // The cards left to right.
    std::vector<EQBandCard*> cards() const;

    void refresh();

  private:
    QPointer<Studio> studio_;
    Uuid id_;
    ParametricGraph* graph_ = nullptr;
    EQAddPoint* addPoint_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    std::map<int, EQBandCard*> cards_;
};

} // namespace tq
