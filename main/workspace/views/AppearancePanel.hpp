#pragma once
// AppearancePanel: the "Waveform colours" tool: pickers of the unselected waveform, selected
// waveform and play-head colours (no opacity), the grid contrast slider and "Restore slate
// defaults". It edits Studio's properties, which publish and store themselves. Main thread only.
#include <QColor>
#include <QWidget>

#include <functional>

class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace tq {

class Studio;

class AppearancePanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Waveform colours";
    static constexpr int preferredWidth = 490;
    static constexpr int preferredHeight = 340;

    explicit AppearancePanel(Studio& studio, QWidget* parent = nullptr);

    // Asks for a colour (an opaque colour dialog); an invalid colour means cancelled. Tests replace it.
    using Chooser = std::function<QColor(const QColor& current, const QString& title, QWidget* parent)>;
    static Chooser& chooser();

    void restoreDefaults();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    Studio& studio_;
    QWidget* page_;
    QScrollArea* area_;
    QVBoxLayout* outer_;
    QSlider* contrast_;
};

} // namespace tq
