#pragma once
// AdaptiveColumns: the panel kit's grid of adaptive columns: as many equal columns as fit the
// width with each at least `minimum` wide (one at the least), `spacing` apart across and down;
// items fill the rows in order. It reports its height for a width, so a scroll area or a column
// above it gives it the rows it needs. Main thread only.
#include <QLayout>

#include <vector>

namespace tq {

class AdaptiveColumns : public QLayout {
  public:
    AdaptiveColumns(int minimum, int spacing, QWidget* parent = nullptr);
    ~AdaptiveColumns() override;

    // How many columns a width holds.
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

  private:
    int place(const QRect& rect, bool apply) const;

    int minimum_;
    int gap_;
    std::vector<QLayoutItem*> items_;
};

} // namespace tq
