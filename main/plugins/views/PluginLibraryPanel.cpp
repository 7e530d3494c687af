#include "main/plugins/views/PluginLibraryPanel.hpp"

#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/ToolText.hpp"
#include "platform/icons/SymbolTable.hpp"
#include "platform/lv2/LV2World.hpp"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tq {

namespace {

constexpr std::size_t kRackSlotLimit = 12;

// A format filter button: the value in 9-point bold, 6 each side, 24 high, radius 3; the current
// format on the plug-ins colour at 0.3.
class FormatButton : public QAbstractButton {
  public:
    FormatButton(const QString& value, QWidget* parent) : QAbstractButton(parent) {
        setText(value);
        setAccessibleName(value);
        setFont(systemFont(9, QFont::Bold));
        setFixedHeight(24);
        setCursor(Qt::PointingHandCursor);
    }
    void setCurrent(bool current) {
        if (current_ == current) return;
        current_ = current;
        update();
    }
    bool current() const { return current_; }
    QSize sizeHint() const override {
        return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()) + 12)), 24);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3, 3);
        if (current_) painter.fillPath(shape, withOpacity(WorkbenchPalette::plugins(), 0.3));
        if (isDown()) painter.fillPath(shape, withOpacity(WorkbenchPalette::plugins(), 0.15));
        painter.setFont(font());
        painter.setPen(isEnabled() ? textColor() : withOpacity(textColor(), 0.35));
        painter.drawText(QRectF(rect()).adjusted(6, 0, -6, 0), Qt::AlignCenter, text());
    }

  private:
    bool current_ = false;
};

// A symbol-only button 24 square in the plug-ins colour.
class SymbolButton : public QAbstractButton {
  public:
    SymbolButton(const QString& symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        setAccessibleName(name);
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        const QColor tint = WorkbenchPalette::plugins();
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        painter.fillPath(shape, withOpacity(tint, isDown() ? 0.27 : 0.09));
        painter.setPen(QPen(withOpacity(tint, 0.25), 1));
        painter.drawPath(shape);
        SymbolTable::paint(painter, QRectF(rect()).adjusted(6, 6, -6, -6), symbol_, tint);
    }

  private:
    QString symbol_;
};

// A horizontal or vertical hairline in the plug-ins colour at 0.2.
QWidget* divider(bool vertical, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, withOpacity(WorkbenchPalette::plugins(), 0.2));
    line->setPalette(palette);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

QString joined(const std::vector<QString>& texts, const QString& separator) {
    QString text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) text += separator;
        text += texts[i];
    }
    return text;
}

void styleList(QListView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->setMouseTracking(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformItemSizes(false);
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(200);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; }"
                       "QScrollBar:vertical { background: transparent; width: 7px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(255,255,255,60); border-radius: 3px; "
                       "min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The group index: "All" and one entry per group, each with its count.

class PluginLibraryPanel::GroupModel : public QAbstractListModel {
  public:
    explicit GroupModel(PluginLibraryPanel& panel) : QAbstractListModel(&panel), panel_(panel) {}
    void reload() {
        beginResetModel();
        entries = panel_.groupEntries();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(entries.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || std::size_t(index.row()) >= entries.size()) return {};
        const auto& [title, count] = entries[std::size_t(index.row())];
        if (role == Qt::DisplayRole) return title;
        // Read as drawn: a group without a name (effects whose maker is not given) shows its count alone.
        if (role == Qt::AccessibleTextRole) return title.isEmpty() ? QString::number(count) : title;
        if (role == Qt::UserRole) return count;
        return {};
    }
    std::vector<std::pair<QString, int>> entries;

  private:
    PluginLibraryPanel& panel_;
};

namespace {

class GroupDelegate : public QStyledItemDelegate {
  public:
    GroupDelegate(const PluginBrowserState& state, QObject* parent)
        : QStyledItemDelegate(parent), state_(state) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 25}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString title = index.data(Qt::DisplayRole).toString();
        const int count = index.data(Qt::UserRole).toInt();
        const bool selected = title == state_.selected();
        // 24 high, 1 between entries.
        const QRectF box = QRectF(option.rect).adjusted(0, 0, 0, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) painter->fillRect(box, withOpacity(WorkbenchPalette::plugins(), 0.19));
        QFont font = systemFont(10, selected ? QFont::DemiBold : QFont::Normal);
        const QString number = QString::number(count);
        const QFontMetricsF metrics(font);
        const double numberWidth = metrics.horizontalAdvance(number);
        const QRectF inner = box.adjusted(7, 0, -7, 0);
        painter->setFont(font);
        painter->setPen(muted());
        painter->drawText(QRectF(inner.right() - numberWidth, inner.top(), numberWidth, inner.height()),
                          Qt::AlignVCenter | Qt::AlignRight, number);
        drawFittedText(*painter,
                       QRectF(inner.left(), inner.top(), inner.width() - numberWidth - 4, inner.height()),
                       title, font, textColor());
        painter->restore();
    }

  private:
    const PluginBrowserState& state_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The results: the rows of the selected group, then the notes under them.

class PluginLibraryPanel::ResultModel : public QAbstractListModel {
  public:
    enum class Kind { row, empty, progress, issues, issue, retry, message };
    struct Entry {
        Kind kind;
        int item = -1;
        QString text;
        // A retry's bundle folder.
        QString folder = {};
    };
    explicit ResultModel(PluginLibraryPanel& panel) : QAbstractListModel(&panel), panel_(panel) {}
    void reload(const std::vector<Entry>& fresh) {
        beginResetModel();
        entries = fresh;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(entries.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || std::size_t(index.row()) >= entries.size()) return {};
        const Entry& entry = entries[std::size_t(index.row())];
        // Each "Try again" is told from the others by the bundle it tries.
        if (role == Qt::AccessibleTextRole && entry.kind == Kind::retry)
            return entry.text + QStringLiteral(": ") + QFileInfo(entry.folder).fileName();
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return entry.kind == Kind::row ? panel_.visible_[std::size_t(entry.item)].name : entry.text;
        return {};
    }
    std::vector<Entry> entries;

  private:
    PluginLibraryPanel& panel_;
};

namespace {

// Rows drawn by the panel itself: the delegate asks it for a row's height and its picture.
class ResultDelegate : public QStyledItemDelegate {
  public:
    ResultDelegate(std::function<QSize(int)> size, std::function<void(QPainter&, const QRectF&, int)> draw,
                   QObject* parent)
        : QStyledItemDelegate(parent), size_(std::move(size)), draw_(std::move(draw)) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return size_(index.row());
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        draw_(*painter, QRectF(option.rect), index.row());
        painter->restore();
    }

  private:
    std::function<QSize(int)> size_;
    std::function<void(QPainter&, const QRectF&, int)> draw_;
};

} // namespace

// ---------------------------------------------------------------------------------------------

PluginLibraryPanel::PluginLibraryPanel(Studio& studio, VST3Manager& vst, RackPluginManager& au,
                                       QWidget* parent)
    : QWidget(parent), studio_(studio), vst_(vst), au_(au), state_(new PluginBrowserState(this)) {
    setAccessibleName(QStringLiteral("Plug-in effects"));
    const QColor tint = WorkbenchPalette::plugins();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(workbenchPanel(content, tint, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new PanelHeading(QString::fromUtf8(heading), QStringLiteral("puzzlepiece.extension"), tint, content));

    // Controls.
    auto* controls = new QWidget(content);
    auto* stack = new QVBoxLayout(controls);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(5);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    search_ = new QLineEdit(controls);
    search_->setPlaceholderText(QStringLiteral("Search name, producer, type…"));
    search_->setAccessibleName(QStringLiteral("Search plug-ins"));
    search_->setFont(systemFont(11));
    search_->setFixedHeight(24);
    search_->setMinimumWidth(60);
    search_->setClearButtonEnabled(false);
    const QColor text = textColor();
    search_->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(0,0,0,64); color: %1; border: 1px solid %2;"
                       " border-radius: 6px; padding: 0 6px; selection-background-color: %3; }")
            .arg(text.name(), withOpacity(tint, 0.35).name(QColor::HexArgb),
                 withOpacity(tint, 0.45).name(QColor::HexArgb)));
    QPalette searchPalette = search_->palette();
    searchPalette.setColor(QPalette::PlaceholderText, muted());
    search_->setPalette(searchPalette);
    row->addWidget(search_, 1);
    auto* formats = new QHBoxLayout;
    formats->setSpacing(2);
    for (const char* value : {"All", "VST3", "LV2"}) {
        auto* button = new FormatButton(QString::fromLatin1(value), controls);
        const QString format = QString::fromLatin1(value);
        definition(button, format == QLatin1String("All")
                               ? QStringLiteral("Show VST3 and LV2 effects")
                               : QStringLiteral("Show only ") + format + QStringLiteral(" effects"));
        connect(button, &QAbstractButton::clicked, this, [this, format] { state_->setFormat(format); });
        formats->addWidget(button);
        formats_.push_back(button);
    }
    row->addLayout(formats);
    rescan_ = new SymbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Rescan"), controls);
    definition(rescan_, QStringLiteral("Rescan installed effects"));
    connect(rescan_, &QAbstractButton::clicked, this, &PluginLibraryPanel::rescan);
    row->addWidget(rescan_);
    stack->addLayout(row);
    grouping_ = new SegmentedControl(QStringLiteral("Group by"),
                                     {QStringLiteral("Producer"), QStringLiteral("Effect type")}, tint,
                                     {QStringLiteral("Producer"), QStringLiteral("Type")}, controls);
    connect(grouping_, &SegmentedControl::chosen, this,
            [this](const QString& value) { state_->setGrouping(value); });
    stack->addWidget(grouping_);
    column->addWidget(controls);
    column->addWidget(divider(false, content));

    // The index beside the results.
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    index_ = new QListView(content);
    index_->setAccessibleName(QStringLiteral("Plug-in groups"));
    styleList(index_);
    index_->setFixedWidth(indexWidth);
    index_->setAutoFillBackground(true);
    QPalette indexPalette = index_->palette();
    indexPalette.setColor(QPalette::Window, QColor(0, 0, 0, 26));
    index_->setPalette(indexPalette);
    index_->setStyleSheet(index_->styleSheet() + QStringLiteral("QListView { background: rgba(0,0,0,26); }"));
    groupModel_ = new GroupModel(*this);
    index_->setModel(groupModel_);
    index_->setItemDelegate(new GroupDelegate(*state_, index_));
    connect(index_, &QListView::clicked, this, [this](const QModelIndex& index) {
        state_->setSelected(index.data(Qt::DisplayRole).toString());
    });
    describeAccessibleRows(index_, {[this](int row) -> AccessibleControl::Actions {
                               return {{QAccessibleActionInterface::pressAction(), [this, row] {
                                            state_->setSelected(
                                                groupModel_->index(row, 0).data(Qt::DisplayRole).toString());
                                        }}};
                           }});
    index_->viewport()->installEventFilter(this);
    lists->addWidget(index_);
    lists->addWidget(divider(true, content));

    results_ = new QListView(content);
    results_->setAccessibleName(QStringLiteral("Plug-in effects list"));
    styleList(results_);
    // In the Tab chain: the arrows move the current row, Return or Space adds its effect. A click
    // adds its row and leaves the focus where it was (Space still plays there).
    results_->setFocusPolicy(Qt::TabFocus);
    results_->installEventFilter(this);
    results_->setContentsMargins(3, 3, 3, 3);
    resultModel_ = new ResultModel(*this);
    results_->setModel(resultModel_);
    using K = ResultModel::Kind;
    results_->setItemDelegate(new ResultDelegate(
        [this](int row) -> QSize {
            const auto& entry = resultModel_->entries.at(std::size_t(row));
            switch (entry.kind) {
            case K::row:
                return {0, rowHeight + 1};
            case K::empty:
                return {0, 13 + 16};
            case K::progress:
                return {0, 16 + 12};
            case K::issues:
                return {0, 13 + 12};
            case K::issue:
                return {0, 15};
            case K::retry:
                return {0, 18};
            case K::message: {
                const QFontMetricsF metrics(systemFont(10));
                const double width = std::max(40, results_->viewport()->width() - 12);
                const QRectF bounds =
                    metrics.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap, entry.text);
                return {0, int(std::ceil(bounds.height())) + 12};
            }
            }
            return {0, rowHeight};
        },
        [this](QPainter& painter, const QRectF& rect, int row) {
            const auto& entry = resultModel_->entries.at(std::size_t(row));
            const QColor tint = WorkbenchPalette::plugins();
            switch (entry.kind) {
            case K::row: {
                const PluginBrowserItem& item = visible_[std::size_t(entry.item)];
                const QRectF box(rect.left(), rect.top(), rect.width(), rowHeight);
                painter.setOpacity(canAdd() ? 1.0 : 0.35);
                // The row under the pointer, and the keyboard's current row while the list has the focus.
                const bool current = results_->hasFocus() && results_->currentIndex().row() == row;
                const bool marked = (hovered_ == item.id || current) && canAdd();
                painter.fillRect(box, withOpacity(tint, marked ? 0.12 : 0.055));
                if (current) {
                    painter.setPen(QPen(withOpacity(tint, 0.8), 1));
                    painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
                }
                // Tag, name and plus share one baseline, the name's.
                const QFont tagFont = systemFont(8, QFont::Bold);
                const QFont nameFont = systemFont(11);
                const QRectF inner = box.adjusted(5, 0, -5, 0);
                const QFontMetricsF nameMetrics(nameFont);
                const double baseline =
                    std::round(box.top() + (box.height() + nameMetrics.ascent() - nameMetrics.descent()) / 2);
                painter.setFont(tagFont);
                painter.setPen(item.format == QLatin1String("LV2") ? WorkbenchPalette::analysis() : tint);
                painter.drawText(QPointF(inner.left(), baseline), item.format);
                const double plusSide = 10;
                const double nameLeft = inner.left() + 29 + 6;
                const double nameRight = inner.right() - plusSide - 6;
                // One size for every row; a name longer than the row is elided (its hover text
                // gives it whole).
                painter.setFont(nameFont);
                painter.setPen(textColor());
                painter.drawText(QPointF(nameLeft, baseline),
                                 nameMetrics.elidedText(item.name, Qt::ElideRight, nameRight - nameLeft));
                // The plus as two bars, its centre on the name's x-height.
                const double centre = baseline - nameMetrics.xHeight() / 2;
                const double x = inner.right() - plusSide / 2;
                painter.setPen(QPen(tint, 1.8, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(QPointF(x - 3.5, centre), QPointF(x + 3.5, centre));
                painter.drawLine(QPointF(x, centre - 3.5), QPointF(x, centre + 3.5));
                break;
            }
            case K::empty:
                painter.setFont(textFont(TextStyle::caption));
                painter.setPen(muted());
                painter.drawText(rect.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
                break;
            case K::progress: {
                const QRectF spin(rect.left() + 6, rect.top() + 6, 16, 16);
                const double turn = double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
                painter.setPen(QPen(withOpacity(textColor(), 0.2), 2));
                painter.drawEllipse(spin.adjusted(1, 1, -1, -1));
                painter.setPen(QPen(textColor(), 2, Qt::SolidLine, Qt::RoundCap));
                painter.drawArc(spin.adjusted(1, 1, -1, -1), int(-turn * 360 * 16), 90 * 16);
                break;
            }
            case K::issues: {
                painter.setFont(textFont(TextStyle::caption));
                painter.setPen(textColor());
                const QRectF inner = rect.adjusted(6, 6, -6, -6);
                // Disclosure triangle.
                QPainterPath arrow;
                const QPointF c(inner.left() + 4, inner.center().y());
                if (issuesOpen_) {
                    arrow.moveTo(c + QPointF(-3.5, -2));
                    arrow.lineTo(c + QPointF(3.5, -2));
                    arrow.lineTo(c + QPointF(0, 2.5));
                } else {
                    arrow.moveTo(c + QPointF(-2, -3.5));
                    arrow.lineTo(c + QPointF(2.5, 0));
                    arrow.lineTo(c + QPointF(-2, 3.5));
                }
                arrow.closeSubpath();
                painter.fillPath(arrow, muted());
                painter.drawText(inner.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, entry.text);
                break;
            }
            case K::issue: {
                painter.setFont(textFont(TextStyle::caption));
                painter.setPen(muted());
                const QRectF inner = rect.adjusted(20, 0, -6, 0);
                painter.drawText(
                    inner, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(painter.font()).elidedText(entry.text, Qt::ElideMiddle, inner.width()));
                break;
            }
            case K::retry: {
                // A link under its refusal, in the plug-ins colour; marked as the keyboard's row.
                const QFont font = systemFont(10, QFont::DemiBold);
                painter.setFont(font);
                const QRectF inner = rect.adjusted(20, 0, -6, 0);
                const double width = QFontMetricsF(font).horizontalAdvance(entry.text);
                const QRectF box(inner.left() - 4, inner.top() + 1, width + 8, inner.height() - 2);
                const bool current = results_->hasFocus() && results_->currentIndex().row() == row;
                const bool marked = current || hovered_ == QStringLiteral("retry:") + entry.folder;
                painter.setPen(Qt::NoPen);
                painter.setBrush(withOpacity(tint, marked ? 0.22 : 0.1));
                painter.drawRoundedRect(box, 3, 3);
                if (current) {
                    painter.setPen(QPen(withOpacity(tint, 0.8), 1));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                }
                painter.setPen(tint);
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
                break;
            }
            case K::message:
                painter.setFont(systemFont(10));
                painter.setPen(muted());
                painter.drawText(rect.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                 entry.text);
                break;
            }
        },
        results_));
    connect(results_, &QListView::clicked, this,
            [this](const QModelIndex& index) { activateResult(index.row()); });
    // A row's press does what its click does: adds the effect, or opens and closes the issues.
    describeAccessibleRows(
        results_, {[this](int row) -> AccessibleControl::Actions {
            if (row < 0 || std::size_t(row) >= resultModel_->entries.size()) return {};
            const auto kind = resultModel_->entries[std::size_t(row)].kind;
            if (kind != ResultModel::Kind::row && kind != ResultModel::Kind::issues &&
                kind != ResultModel::Kind::retry)
                return {};
            return {{QAccessibleActionInterface::pressAction(), [this, row] { activateResult(row); }}};
        }});
    results_->viewport()->installEventFilter(this);
    lists->addWidget(results_, 1);
    column->addLayout(lists, 1);

    // The progress indicator turns while an add runs.
    auto* spinner = new QTimer(this);
    spinner->setInterval(50);
    connect(spinner, &QTimer::timeout, results_->viewport(), [this] { results_->viewport()->update(); });
    connect(&vst_, &VST3Manager::changed, spinner, [this, spinner] {
        if (vst_.loading && !spinner->isActive()) spinner->start();
        if (!vst_.loading) spinner->stop();
    });

    connect(&vst_, &VST3Manager::changed, this, &PluginLibraryPanel::reload);
    connect(&au_, &RackPluginManager::changed, this, &PluginLibraryPanel::reload);
    connect(state_, &PluginBrowserState::changed, this, &PluginLibraryPanel::recompute);
    connect(&studio_, &Studio::changed, this, &PluginLibraryPanel::refreshControls);
    commitFieldText(
        search_, this, [this] { return state_->search(); },
        [this](const QString& text) { state_->setSearch(text); });
    reload();
}

void PluginLibraryPanel::reload() {
    all_ = allPluginItems(vst_.catalogue, au_.components);
    recompute();
}

PluginLibraryPanel::~PluginLibraryPanel() {
    FastDefinitionPresenter::shared().leave(results_->viewport());
}

QSize PluginLibraryPanel::sizeHint() const {
    return {420, 300};
}

QSize PluginLibraryPanel::minimumSizeHint() const {
    return {indexWidth + 120, 150};
}

std::vector<std::pair<QString, int>> PluginLibraryPanel::groupEntries() const {
    std::vector<std::pair<QString, int>> entries;
    entries.reserve(groups_.size() + 1);
    entries.emplace_back(QString::fromLatin1(PluginBrowserState::all), int(items_.size()));
    const QString& grouping = state_->grouping();
    if (grouping == QLatin1String(PluginBrowserState::producerGrouping)) {
        QHash<QString, int> counts;
        for (const PluginBrowserItem& item : items_)
            ++counts[item.producer];
        for (const QString& group : groups_)
            entries.emplace_back(group, counts.value(group));
    } else {
        QHash<QString, int> counts;
        for (const PluginBrowserItem& item : items_) {
            // An item counts once per group even if a type repeats.
            std::vector<QString> seen;
            for (const QString& type : item.types)
                if (std::find(seen.begin(), seen.end(), type) == seen.end()) {
                    seen.push_back(type);
                    ++counts[type];
                }
        }
        for (const QString& group : groups_)
            entries.emplace_back(group, counts.value(group));
    }
    return entries;
}

void PluginLibraryPanel::recompute() {
    items_ = matchingPluginItems(all_, state_->search(), state_->format());
    groups_ = PluginBrowserState::groups(items_, state_->grouping());
    const QString& selected = state_->selected();
    if (selected != QLatin1String(PluginBrowserState::all) &&
        std::find(groups_.begin(), groups_.end(), selected) == groups_.end()) {
        // The group vanished: back to "All" (which recomputes again).
        state_->setSelected(QString::fromLatin1(PluginBrowserState::all));
        return;
    }
    visible_ = visiblePluginItems(items_, selected, state_->grouping());

    using K = ResultModel::Kind;
    std::vector<ResultModel::Entry> entries;
    // Both formats' unavailable bundles and plug-ins, VST3 first, in one group.
    std::vector<QString> issues = vst_.scanIssues;
    issues.insert(issues.end(), au_.unavailable.begin(), au_.unavailable.end());
    entries.reserve(visible_.size() + 5 + (issuesOpen_ ? 2 * issues.size() : 0));
    // The LV2 refusals the trial made, which a fresh trial may lift.
    QHash<QString, QString> retryable;
    if (issuesOpen_)
        for (const LV2Refusal& refusal : LV2World::shared().lastRefusals())
            retryable.insert(QString::fromStdString(refusal.line), QString::fromStdString(refusal.folder));
    for (std::size_t i = 0; i < visible_.size(); ++i)
        entries.push_back({K::row, int(i), {}});
    if (visible_.empty())
        entries.push_back({K::empty, -1,
                           vst_.scanning || au_.scanningInBackground() ? QStringLiteral("Scanning installed effects…")
                                         : QStringLiteral("No matching effects")});
    if (vst_.loading) entries.push_back({K::progress, -1, {}});
    // The LV2 effects are still being looked for while others are listed.
    if (!visible_.empty() && au_.scanningInBackground())
        entries.push_back({K::message, -1, QStringLiteral("Scanning installed effects…")});
    if (!issues.empty()) {
        entries.push_back(
            {K::issues, -1,
             QStringLiteral("Unavailable (") + QString::number(issues.size()) + QStringLiteral(")")});
        if (issuesOpen_)
            for (const QString& issue : issues) {
                entries.push_back({K::issue, -1, issue});
                if (const auto folder = retryable.constFind(issue); folder != retryable.constEnd())
                    entries.push_back({K::retry, -1, QStringLiteral("Try again"), *folder});
            }
    }
    if (vst_.message != QLatin1String(idleMessage)) entries.push_back({K::message, -1, vst_.message});
    // An LV2 load or add reports here as a VST3 one does.
    if (au_.messageIsNews()) entries.push_back({K::message, -1, au_.message});
    // The keyboard's current row stays where it was as the rows are rebuilt, also while the focus
    // is elsewhere (an add hands it to the new slot's controls): coming back finds it there.
    const int currentRow = results_->currentIndex().row();
    resultModel_->reload(entries);
    groupModel_->reload();
    if (currentRow >= 0 && !entries.empty())
        results_->setCurrentIndex(resultModel_->index(std::min(currentRow, int(entries.size()) - 1), 0));

    if (search_->text() != state_->search()) search_->setText(state_->search());
    grouping_->setCurrentValue(state_->grouping());
    for (QAbstractButton* button : formats_)
        static_cast<FormatButton*>(button)->setCurrent(button->text() == state_->format());
    refreshControls();
}

void PluginLibraryPanel::refreshControls() {
    rescan_->setEnabled(!vst_.scanning && !studio_.busy());
    results_->viewport()->update();
}

bool PluginLibraryPanel::canAdd() const {
    return studio_.hasFile() && !studio_.busy() && !studio_.compare() && !vst_.loading &&
           studio_.rack().size() < kRackSlotLimit;
}

void PluginLibraryPanel::add(const PluginBrowserItem& item) {
    // The row's enabled look may be older than the state: check again.
    if (!canAdd()) return;
    if (item.vst) {
        vst_.addEntry(*item.vst, studio_);
        return;
    }
    if (!item.auIndex) return;
    const int index = *item.auIndex;
    if (index < 0 || std::size_t(index) >= au_.components.size()) return;
    // Names can repeat among installed plug-ins: only the very plug-in of the row is added.
    if (au_.components[std::size_t(index)].uri != item.uri) return;
    au_.selected = index;
    au_.add(studio_);
}

void PluginLibraryPanel::rescan() {
    if (vst_.scanning || studio_.busy()) return;
    vst_.scanInstalled(true);
    au_.rescan();
}

void PluginLibraryPanel::tryAgain(const QString& folder) {
    // The next look tries that bundle whatever it remembers; a look under way is followed.
    LV2World::shared().tryAgain(folder.toStdString());
    au_.rescan();
}

QString PluginLibraryPanel::rowHelp(const PluginBrowserItem& item) {
    return QStringLiteral("Add ") + item.name + QStringLiteral(" · ") + item.producer +
           QStringLiteral(" · ") + joined(item.types, QStringLiteral(", "));
}

QAbstractButton* PluginLibraryPanel::formatButton(const QString& format) const {
    for (QAbstractButton* button : formats_)
        if (button->text() == format) return button;
    return nullptr;
}

QStringList PluginLibraryPanel::notes() const {
    QStringList texts;
    for (const auto& entry : resultModel_->entries)
        if (entry.kind != ResultModel::Kind::row) texts << entry.text;
    return texts;
}

void PluginLibraryPanel::activateResult(int row) {
    if (row < 0 || std::size_t(row) >= resultModel_->entries.size()) return;
    const auto entry = resultModel_->entries[std::size_t(row)];
    if (entry.kind == ResultModel::Kind::issues) {
        issuesOpen_ = !issuesOpen_;
        recompute();
        return;
    }
    if (entry.kind == ResultModel::Kind::retry) {
        tryAgain(entry.folder);
        return;
    }
    if (entry.kind != ResultModel::Kind::row) return;
    const PluginBrowserItem item = visible_[std::size_t(entry.item)];
    add(item);
}

void PluginLibraryPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    // The installed effects are looked for once the panel has first been drawn: the panel appears
    // with the window, whose first frame must not share its cores with the scan. A panel whose own
    // area is never painted (its children cover it) starts it half a second after it appeared.
    QTimer::singleShot(500, this, &PluginLibraryPanel::startFirstScan);
}

void PluginLibraryPanel::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (appeared_ && !scanStarted_) QTimer::singleShot(0, this, &PluginLibraryPanel::startFirstScan);
}

void PluginLibraryPanel::startFirstScan() {
    if (scanStarted_) return;
    // Files being read (those handed over at launch, say) have the cores first: the list waits
    // until they are in, as adding an effect does.
    if (studio_.busy()) {
        if (!waitForStudio_)
            waitForStudio_ = connect(&studio_, &Studio::busyChanged, this, [this] {
                if (!studio_.busy()) QTimer::singleShot(100, this, &PluginLibraryPanel::startFirstScan);
            });
        return;
    }
    disconnect(waitForStudio_);
    scanStarted_ = true;
    vst_.scanInstalled(false);
    // Off the main thread.
    if (au_.components.empty()) au_.scanInBackground();
}

bool PluginLibraryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == results_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool press = (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return ||
                                key->key() == Qt::Key_Enter) &&
                               !(key->modifiers() & ~Qt::KeypadModifier);
            if (!press) return false;
            // Space is the row's, not Play / Pause's.
            if (type == QEvent::KeyPress && !key->isAutoRepeat()) activateResult(results_->currentIndex().row());
            key->accept();
            return true;
        }
        // Reached by the keyboard, the list starts on its first row (a click picks its own row; the
        // scroll to the first would move the row under the pointer).
        if (type == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
            !results_->currentIndex().isValid() && resultModel_->rowCount({}) > 0)
            results_->setCurrentIndex(resultModel_->index(0, 0));
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) results_->viewport()->update();
        return false;
    }
    if (watched == results_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index =
                results_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            QString id;
            QString help;
            if (index.isValid()) {
                const auto& entry = resultModel_->entries.at(std::size_t(index.row()));
                if (entry.kind == ResultModel::Kind::row) {
                    const PluginBrowserItem& item = visible_[std::size_t(entry.item)];
                    id = item.id;
                    help = rowHelp(item);
                } else if (entry.kind == ResultModel::Kind::retry) {
                    id = QStringLiteral("retry:") + entry.folder;
                    help = QStringLiteral("Try this bundle again now");
                }
            }
            if (id != hovered_) {
                hovered_ = id;
                results_->viewport()->update();
                if (id.isEmpty())
                    FastDefinitionPresenter::shared().leave(results_->viewport());
                else
                    FastDefinitionPresenter::shared().enter(results_->viewport(), help);
            }
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            hovered_.clear();
            FastDefinitionPresenter::shared().leave(results_->viewport());
        }
    } else if (watched == index_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = index_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid())
                FastDefinitionPresenter::shared().enter(index_->viewport(),
                                                        index.data(Qt::DisplayRole).toString());
            else
                FastDefinitionPresenter::shared().leave(index_->viewport());
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            FastDefinitionPresenter::shared().leave(index_->viewport());
        }
    }
    return QWidget::eventFilter(watched, event);
}

CompactEffectBrowser::CompactEffectBrowser(Studio& studio, VST3Manager& vst, RackPluginManager& au,
                                           QWidget* parent)
    : QWidget(parent), panel_(new PluginLibraryPanel(studio, vst, au, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    setMinimumHeight(320);
}

} // namespace tq

#include "moc_PluginLibraryPanel.cpp"
