#pragma once
// BusySpinner: the small indeterminate progress indicator of the panels: twelve short spokes in
// the text colour, the leading one brightest, turning while the spinner is shown. It animates only
// while visible, so a hidden spinner costs no timer. Main thread only.
#include <QTimer>
#include <QWidget>

namespace tq {

class BusySpinner : public QWidget {
    Q_OBJECT
  public:
    static constexpr int side = 16;
    explicit BusySpinner(QWidget* parent = nullptr);

    bool spinning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {side, side}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer timer_;
    int step_ = 0;
};

} // namespace tq
