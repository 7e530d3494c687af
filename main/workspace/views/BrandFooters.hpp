#pragma once
// The two brand footers of the bottom bar: the product footer (logo, "BRINDLEWICK", "by Lorvane",
// 135 × 48) and the maker footer (the maker's logo as a template in the text colour, 90 × 35 with
// 5 on each side). Both keep their sizes without their pictures.
#include <QWidget>

namespace tq {

class BrindlewickFooterBrand : public QWidget {
    Q_OBJECT
  public:
    explicit BrindlewickFooterBrand(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class LorvaneFooterBrand : public QWidget {
    Q_OBJECT
  public:
    explicit LorvaneFooterBrand(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tq
