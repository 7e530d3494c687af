#pragma once
// PrecisionPanel: the tool "Precision editing": three groups of buttons (marker regions, inspect
// and navigate, envelope shape) with their explanations, and the studio's status line under them.
// Each button calls one Studio operation; "Mark selection edges" needs a selection, and the whole
// panel is disabled while the studio is busy (the sample-peak search holds busy until it ends).
// Main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tq {

class Studio;

class PrecisionPanel : public QWidget {
    Q_OBJECT
  public:
    explicit PrecisionPanel(Studio& studio, QWidget* parent = nullptr);

  private:
    QPointer<Studio> s_;
    QPushButton* markEdges_;
    QLabel* status_;
};

} // namespace tq
