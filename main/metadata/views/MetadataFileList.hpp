#pragma once
// The queued files as list rows built only as they scroll into view: one item model over the
// batch model's queue (reset when the queue changes, repainted when the ticks or the inspected
// file change) and the two painted rows, the studio's file button (name over detail, radius 6,
// the accent at 12 % for the inspected file) and the dock's target check box. Main thread only.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace tq {

class MetadataModel;

class MetadataFileItems : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { detailRole = Qt::UserRole + 1, selectedRole };

    explicit MetadataFileItems(MetadataModel& model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the last path component; tool tip: the full path; check state: ticked as target.
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    MetadataModel& model_;
};

// A vertical list of the rows, drawn on what it stands on; `compact` picks the smaller padding.
QListView* studioFileList(MetadataModel& model, bool compact, QWidget* parent);
QListView* dockFileList(MetadataModel& model, QWidget* parent);

// The studio's row, padded by `padding`.
class StudioFileRow : public QStyledItemDelegate {
  public:
    StudioFileRow(int padding, QObject* parent) : QStyledItemDelegate(parent), padding_(padding) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int padding_;
};

// The dock's row: the panel check box and the file name at 10 points.
class DockFileRow : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tq
