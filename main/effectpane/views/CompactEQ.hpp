#pragma once
// CompactEQ: the inspector's editor of one parametric EQ slot: the response graph (180 high) with
// the spectrum switches, the frequency ruler and the add-point row, then, while the slot has at
// least one band, a grid of band buttons in frequency order, the band's filter type picker, the
// frequency, gain and Q controls and a hint row with "Reset".
//
// The band being edited is the studio's selected EQ band limited to the slot's bands. Every value
// goes through value(suffix), a binding that captures the band when it is made, so a binding made
// for band 2 keeps editing band 2 after the selection moves. A field shows its number in the
// user's locale and commits on Return or when it loses focus (typing "1800" passes through "1"
// untouched); the frequency and Q sliders run over log10 of their ranges, continuously. The three
// controls are made afresh when another band is chosen, so no typing carries over; otherwise they
// update in place. A slot that has left the rack shows the default bands and writes nothing.
// Choosing a band records nothing in the settings history; every write is one rack assignment.
// Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#endif

#include <QLocale>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tq {

class EQAddPoint;
class EQSpectrumControls;
class EQFrequencyRuler;
class EQTypePicker;
class ParameterSlider;
class ParametricGraph;
class Studio;

class CompactEQ : public QWidget {
    Q_OBJECT
  public:
    static constexpr int graphHeight = 180;
    static constexpr int fieldWidth = 78;
    static constexpr const char* hint = "Drag: Hz + dB · Shift: gain only · Alt: Hz only";

    CompactEQ(Studio& studio, const Uuid& effectID, QWidget* parent = nullptr);

    // The slot shown: the rack's, or a fresh parametric EQ when it is gone.
    RackEffect eqEffect() const;
    // The band being edited.
    int band() const;
    // The binding of one field of the band edited now ("f", "g", "q", "t").
    DoubleBinding value(const std::string& suffix) const;
    // Writes the band's default frequency, gain 0, Q 1 and type Bell (enabled stays).
    void reset();

    // Number formatting of the fields: whole hertz for "f", two decimals otherwise.
    static QString format(const std::string& suffix, double value, const QLocale& locale = QLocale());
    static std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());

    struct Control {
        QWidget* box = nullptr;
        QLineEdit* field = nullptr;
        ParameterSlider* slider = nullptr;
        std::string suffix;
        int band = 0;
    };
    ParametricGraph* graph() const { return graph_; }
    EQSpectrumControls* spectrumControls() const { return spectrum_; }
    EQAddPoint* addPoint() const { return addPoint_; }
    // Null while the slot has no bands.
    QWidget* bandEditor() const { return editor_; }
    const std::vector<QPushButton*>& bandButtons() const { return buttons_; }
    EQTypePicker* typePicker() const { return picker_; }
    // 0 frequency, 1 gain, 2 Q.
    const Control& control(int index) const { return controls_.at(size_t(index)); }
    QPushButton* resetButton() const { return reset_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void buildEditor();
    void buildGrid();
    void buildControls();
    void refreshValues();
    Control makeControl(const QString& title, const std::string& suffix, const QString& unit, double lower,
                        double upper, bool logarithmic);

    QPointer<Studio> studio_;
    Uuid effectID_;
    ParametricGraph* graph_ = nullptr;
    EQSpectrumControls* spectrum_ = nullptr;
    EQFrequencyRuler* ruler_ = nullptr;
    EQAddPoint* addPoint_ = nullptr;
    QWidget* editor_ = nullptr;
    QWidget* grid_ = nullptr;
    QWidget* controlsBox_ = nullptr;
    std::vector<QPushButton*> buttons_;
    EQTypePicker* picker_ = nullptr;
    std::array<Control, 3> controls_;
    QPushButton* reset_ = nullptr;
    // What the editor was built for.
    std::vector<int> builtOrder_;
    int builtBand_ = -1;
    int builtSelected_ = -1;
};

} // namespace tq
