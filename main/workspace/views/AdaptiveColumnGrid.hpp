#pragma once
// AdaptiveColumnGrid: the panel kit's grid of adaptive columns: as many equal columns as fit the
// width at no less than `minimumColumn` each (at least one), items filled row by row, leading
// aligned. Its height follows its width. Main thread only.
#include <QLayout>
#include <QList>

namespace tq {

class AdaptiveColumnGrid : public QLayout {
  public:
    explicit AdaptiveColumnGrid(int minimumColumn, int spacing, QWidget* parent = nullptr);
    ~AdaptiveColumnGrid() override;

    // The number of columns at a width.
    int columns(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minimumColumn_;
    int gap_;
};

} // namespace tq
