#include "main/metadata/views/MetadataFileList.hpp"

#include "main/metadata/MetadataModel.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>
#include <filesystem>
#include <set>

namespace tq {

namespace {

QFont nameFont() {
    return textFont(TextStyle::body);
}

QString lastComponent(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

void plainList(QListView* list) {
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setMouseTracking(true);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

} // namespace

MetadataFileItems::MetadataFileItems(MetadataModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model) {
    connect(&model, &MetadataModel::filesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    const auto repaint = [this] {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
    };
    connect(&model, &MetadataModel::targetsChanged, this, repaint);
    connect(&model, &MetadataModel::selectedChanged, this, repaint);
}

int MetadataFileItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(model_.files().size());
}

QVariant MetadataFileItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const MetadataQueueItem& file = model_.files()[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return lastComponent(file.path);
    case Qt::ToolTipRole:
        return QString::fromStdString(file.path);
    case Qt::CheckStateRole:
        return model_.targets().count(file.id) ? Qt::Checked : Qt::Unchecked;
    case detailRole:
        return QString::fromStdString(file.detail);
    case selectedRole:
        return model_.selected() == file.id;
    default:
        return {};
    }
}

QListView* studioFileList(MetadataModel& model, bool compact, QWidget* parent) {
    auto* list = new QListView(parent);
    plainList(list);
    list->setAccessibleName(QStringLiteral("Queued files"));
    list->setSpacing(4);
    list->setModel(new MetadataFileItems(model, list));
    list->setItemDelegate(new StudioFileRow(compact ? 5 : 12, list));
    QObject::connect(list, &QListView::clicked, &model, [&model](const QModelIndex& index) {
        if (index.row() < int(model.files().size())) model.inspect(model.files()[std::size_t(index.row())]);
    });
    return list;
}

QListView* dockFileList(MetadataModel& model, QWidget* parent) {
    auto* list = new QListView(parent);
    plainList(list);
    list->setAccessibleName(QStringLiteral("Target files"));
    list->setModel(new MetadataFileItems(model, list));
    list->setItemDelegate(new DockFileRow(list));
    QObject::connect(list, &QListView::clicked, &model, [&model](const QModelIndex& index) {
        if (index.row() >= int(model.files().size())) return;
        const std::string& id = model.files()[std::size_t(index.row())].id;
        // Ticks are not settings: the model does not record them.
        std::set<std::string> targets = model.targets();
        if (!targets.erase(id)) targets.insert(id);
        model.setTargets(targets);
    });
    // The hover text is the full path of the row under the pointer.
    QObject::connect(list, &QListView::entered, list, [list](const QModelIndex& index) {
        const QString path = index.data(Qt::ToolTipRole).toString();
        definition(list->viewport(), path);
        FastDefinitionPresenter::shared().enter(list->viewport(), path);
    });
    return list;
}

void StudioFileRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(MetadataFileItems::selectedRole).toBool();
    const QRectF row = QRectF(option.rect);
    painter->setPen(Qt::NoPen);
    painter->setBrush(selected ? withOpacity(accent(), 0.12) : withOpacity(Qt::white, 0.03));
    painter->drawRoundedRect(row, 6, 6);
    const QRectF inner = row.adjusted(padding_, padding_, -padding_, -padding_);
    const QFont name = nameFont();
    const QFont caption = textFont(TextStyle::caption);
    const QFontMetricsF nameMetrics(name);
    const QFontMetricsF captionMetrics(caption);
    const bool enabled = option.state & QStyle::State_Enabled;
    painter->setFont(name);
    painter->setPen(enabled ? textColor() : muted());
    const QRectF nameRect(inner.left(), inner.top(), inner.width(), nameMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, inner.width()));
    painter->setFont(caption);
    painter->setPen(muted());
    const QRectF detailRect(inner.left(), nameRect.bottom() + 5, inner.width(), captionMetrics.height());
    painter->drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(MetadataFileItems::detailRole).toString(),
                                                Qt::ElideRight, inner.width()));
    painter->restore();
}

QSize StudioFileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    const double height = QFontMetricsF(nameFont()).height() + 5 +
                          QFontMetricsF(textFont(TextStyle::caption)).height() + 2 * padding_;
    return {120, int(std::ceil(height))};
}

void DockFileRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool enabled = option.state & QStyle::State_Enabled;
    const int side = PanelCheckBox::boxSide;
    const QRectF box(option.rect.left() + 1.5, option.rect.center().y() - side / 2.0 + 0.5, side - 1,
                     side - 1);
    painter->setOpacity(enabled ? 1.0 : 0.45);
    painter->setPen(QPen(on ? accent() : lineColor(), 1));
    painter->setBrush(on ? accent() : withOpacity(Qt::white, 0.04));
    painter->drawRoundedRect(box, 3, 3);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3, box.center().y());
        tick.lineTo(box.left() + 5.8, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 3.5);
        painter->setPen(QPen(canvasColor(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    }
    const QFont font = systemFont(10);
    painter->setFont(font);
    painter->setPen(textColor());
    const QRectF text(box.right() + 6, option.rect.top(), option.rect.right() - box.right() - 6,
                      option.rect.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font).elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    painter->restore();
}

QSize DockFileRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {100,
            std::max(PanelCheckBox::boxSide + 6, int(std::ceil(QFontMetricsF(systemFont(10)).height())) + 6)};
}

} // namespace tq

#include "moc_MetadataFileList.cpp"
