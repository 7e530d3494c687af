#pragma once
// DetachedRackChainList: what the floating rack's left column shows while no effects inspector has
// registered its maker (DetachedRackView::leftColumnMaker): the file's chain, one row per slot
// (power state, number, display name), with the count against the limit of 12 and a menu to add a
// built-in effect. A click on a row expands that slot, so the control surface shows its card;
// the expanded slot's row is highlighted. It follows RackViewUpdates and the expanded slot and
// rebuilds its rows only when the chain's slots, names or states change. Main thread only.
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tq {

class RackViewUpdates;
class Studio;

class DetachedRackChainList : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 30;

    DetachedRackChainList(Studio& studio, RackViewUpdates& updates, QWidget* parent = nullptr);

    // The slot rows, in chain order.
    const std::vector<QWidget*>& rows() const { return rows_; }
    QPushButton* addButton() const { return add_; }
    QLabel* countLabel() const { return count_; }

    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<Studio> studio_;
    QVBoxLayout* list_ = nullptr;
    std::vector<QWidget*> rows_;
    QLabel* count_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* add_ = nullptr;
    QString shown_;
};

} // namespace tq
