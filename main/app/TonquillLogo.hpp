#pragma once
// TonquillLogo: the product logo in a centred size × size square, aspect kept; an empty square of
// that size when the artwork cannot be loaded.
#include <QWidget>

namespace tq {

class TonquillLogo : public QWidget {
    Q_OBJECT
  public:
    explicit TonquillLogo(double size, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
};

} // namespace tq
