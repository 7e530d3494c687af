#pragma once
// BrindlewickProductMark: the product logo with the name "Lorvane Brindlewick" (semibold, 0.34 of
// the mark's size) and the tagline, as one accessible element. Without the logo the texts stand
// alone.
#include <QWidget>

namespace tq {

class BrindlewickProductMark : public QWidget {
    Q_OBJECT
  public:
    explicit BrindlewickProductMark(double size, QWidget* parent = nullptr);

    // The name's font size for a mark of this size.
    static double nameSize(double size) { return 0.34 * size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
};

} // namespace tq
