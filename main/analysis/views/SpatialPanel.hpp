#pragma once
// SpatialPanel: the "Channels & Ambisonics" tool. The format picker declares how the active
// document's channels are read; the convert, reduce, encode and stereo buttons run Studio's
// spatial operations; the sliders and fields write the encoder's angles. Two layouts: the expanded
// column of a window, and three scrolling columns when the host marks it compact (compactTool),
// with an Expand button unless the host draws its own header (toolHasHeader). The layout is chosen
// when the view is shown.
//
// No state of its own: sync() sets every control from the Studio whenever it publishes a change,
// and every control calls Studio. The whole panel is disabled while Studio is busy. Main thread
// only.
#include "main/audio/clip/SpatialFormat.hpp"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tq {

class Studio;

class SpatialPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Channels & Ambisonics";

    explicit SpatialPanel(Studio& studio, QWidget* parent = nullptr);

    // Builds the layout the host asks for now (the first show does it too).
    void ensureLayout();
    bool compact() const { return compact_; }

    // The value a compact angle field takes: a finite number in the user's locale; none otherwise.
    static std::optional<double> parseAngle(const QString& text);
    // Opens (or brings forward) the expanded panel in a window of its own.
    static QWidget* expand(Studio& studio);

    // The controls, for tests.
    QComboBox* picker() const { return picker_; }
    QPushButton* convertButton(SpatialFormat format) const;
    QPushButton* reduceButton() const { return reduce_; }
    QPushButton* encodeButton() const { return encode_; }
    QPushButton* stereoButton() const { return stereo_; }
    QPushButton* expandButton() const { return expand_; }
    QSlider* slider(bool elevation) const { return elevation ? elevationSlider_ : azimuthSlider_; }
    QLineEdit* field(bool elevation) const { return elevation ? elevationField_ : azimuthField_; }
    QLabel* statusLabel() const { return status_; }
    QWidget* body() const { return body_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    void sync();
    void choose(int index);
    QSlider* makeSlider(bool elevation, QWidget* parent);
    QLineEdit* makeField(bool elevation, QWidget* parent);

    Studio& studio_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> body_;
    QLabel* heading_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* picker_ = nullptr;
    std::array<QPushButton*, 3> converts_{};
    QPushButton* reduce_ = nullptr;
    QPushButton* encode_ = nullptr;
    QPushButton* stereo_ = nullptr;
    QPushButton* expand_ = nullptr;
    QSlider* azimuthSlider_ = nullptr;
    QSlider* elevationSlider_ = nullptr;
    QLabel* azimuthValue_ = nullptr;
    QLabel* elevationValue_ = nullptr;
    QLineEdit* azimuthField_ = nullptr;
    QLineEdit* elevationField_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace tq
