#pragma once
// CharacterPanel: the octave balance of the direct preview (a mint before, an orange after and,
// with a comparable reference, a purple reference bar per band), the distance of before and after
// to the reference, and the reference and correction controls: the suggestions listed are exactly
// those the "Replace direct EQ with suggested cuts" button loads, and the Strength slider writes
// the model's strength alone (the preview stays). Reads the studio and the model only; sync()
// shows them again in place. Main thread only.
#ifndef Q_MOC_RUN
#include "main/loudness/SoundCharacter.hpp"
#endif

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tq {

class DirectEffectsModel;
class Studio;
class ValueSlider;

// A band bar's height in points for a value in dB: 90 at 0 dB, 1.5 less per dB below, at least 2.
double characterBarHeight(double db);
// A band's label: "%gk" of kHz from 1000 Hz up, else "%g" of Hz ("31.5", "500", "1k", "16k").
QString characterBandLabel(double hz);
// "closer in spectral balance" when the before distance is greater, else "not closer …".
QString characterVerdict(double before, double after);
// The distance line, when both distances to the reference exist.
std::optional<QString> characterDistanceLine(const CharacterProfile& baseline,
                                             const CharacterProfile& profile,
                                             const CharacterProfile& reference);
// One suggestion's two lines.
QString characterSuggestionText(const CharacterSuggestion& suggestion);
// Bands drawn for a render: both lists are read, so the shorter one ends the groups.
size_t characterBandCount(const CharacterProfile& baseline, const CharacterProfile& profile);

// The band groups, painted: bars aligned at the bottom of a 90-point frame, the label under them.
class CharacterBars : public QWidget {
    Q_OBJECT
  public:
    struct Band {
        double before = 0;
        double after = 0;
        std::optional<double> reference;
        QString label;
    };
    explicit CharacterBars(QWidget* parent = nullptr);
    void setBands(std::vector<Band> bands);
    const std::vector<Band>& bands() const { return bands_; }
    // The rectangles of the bars of band i, left to right.
    std::vector<QRectF> barRects(size_t band) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::vector<Band> bands_;
};

class CharacterPanel : public QWidget {
    Q_OBJECT
  public:
    CharacterPanel(Studio& studio, DirectEffectsModel& model, QWidget* parent = nullptr);

    void sync();
    CharacterBars* bars() const { return bars_; }
    QLabel* distance() const { return distance_; }
    QLabel* emptyText() const { return empty_; }
    QLabel* withheld() const { return withheld_; }
    // The suggestion lines shown now.
    std::vector<QLabel*> suggestionLabels() const { return suggestions_; }
    ValueSlider* strength() const { return strength_; }
    QPushButton* replaceButton() const { return replace_; }
    QPushButton* referenceButton() const { return useReference_; }

  private:
    Studio& studio_;
    DirectEffectsModel& model_;
    CharacterBars* bars_;
    QLabel* caption_;
    QLabel* distance_;
    QLabel* empty_;
    QPushButton* useReference_;
    QLabel* referenceName_;
    QWidget* correction_;
    QLabel* withheld_;
    QLabel* reasons_;
    QVBoxLayout* suggestionList_;
    std::vector<QLabel*> suggestions_;
    ValueSlider* strength_;
    QPushButton* replace_;
};

} // namespace tq
