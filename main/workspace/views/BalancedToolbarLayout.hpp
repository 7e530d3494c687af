#pragma once
// BalancedToolbarLayout: three widgets across a toolbar: the first at the leading edge, the second
// centred, the third at the trailing edge, each at its ideal size and vertically centred. It never
// reports less than middle + 2 × the wider side + 12, which keeps the centred widget 6 points
// clear of each side; a host that finds less room chooses another arrangement. Main thread only.
#include <QLayout>
#include <QList>

namespace tq {

class BalancedToolbarLayout : public QLayout {
  public:
    explicit BalancedToolbarLayout(QWidget* parent = nullptr) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~BalancedToolbarLayout() override;

    // The width below which the layout does not go, for ideal widths of the three widgets.
    static int minimumWidth(int left, int middle, int right) {
        return middle + 2 * std::max(left, right) + 12;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    void setGeometry(const QRect& rect) override;

  private:
    QSize ideal(int index) const;
    QList<QLayoutItem*> items_;
};

} // namespace tq
