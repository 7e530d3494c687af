#include "main/commands/views/QuickActionsView.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/commands/views/CommandRefresh.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace tq {

namespace {

constexpr int rowPadding = 10;
constexpr int rowGap = 3;
constexpr int starSide = 14;
constexpr const char* sheetName = "quickActionsSheet";

// The row fonts and their metrics, made once: rows are drawn on every keystroke.
struct RowType {
    QFont title = systemFont(12, QFont::Medium);
    QFont hint = systemFont(10);
    QFont caption = textFont(TextStyle::caption);
    QFontMetricsF titleMetrics{title};
    QFontMetricsF hintMetrics{hint};
    QFontMetricsF captionMetrics{caption};
};
const RowType& rowType() {
    static const RowType type;
    return type;
}
// Laid-out row texts, kept across rebuilds: consecutive keystrokes show mostly the same rows, and
// shaping their texts is most of what drawing a row costs.
class RowTexts {
  public:
    // `slot` names the font (title, hint or caption), so a lookup builds no key text.
    const QStaticText& get(int slot, const QString& text, const QFont& font, const QFontMetricsF& metrics,
                           double width) {
        QHash<QString, QStaticText>& laidOut = cache_[(quint64(quint32(slot)) << 32) | quint32(int(width))];
        auto found = laidOut.find(text);
        if (found != laidOut.end()) return found.value();
        if (++count_ > 4000) {
            cache_.clear();
            count_ = 1;
            return get(slot, text, font, metrics, width);
        }
        QStaticText laid(metrics.elidedText(text, Qt::ElideRight, width));
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        return laidOut.insert(text, laid).value();
    }

    // The width of a caption, measured once.
    double width(const QString& text, const QFontMetricsF& metrics) {
        auto found = widths_.find(text);
        if (found != widths_.end()) return found.value();
        if (widths_.size() > 256) widths_.clear();
        return widths_.insert(text, metrics.horizontalAdvance(text)).value();
    }

  private:
    QHash<quint64, QHash<QString, QStaticText>> cache_;
    QHash<QString, double> widths_;
    int count_ = 0;
};
RowTexts& rowTexts() {
    static RowTexts texts;
    return texts;
}

// The height of one row, without the gap under it.
int rowHeight() {
    static const int height = int(std::ceil(rowPadding + rowType().titleMetrics.height() + 3 +
                                            rowType().hintMetrics.height() + rowPadding));
    return height;
}

} // namespace

// The rows of the shown list, with the highlighted row and the favourites the delegate reads.
class QuickActionRows : public QAbstractListModel {
  public:
    explicit QuickActionRows(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows.size())) return {};
        const QuickAction& action = rows[std::size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return action.title;
        if (role == Qt::AccessibleDescriptionRole) return action.hint;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        // Every row takes clicks (its star is live); an unavailable command only draws disabled.
        return Qt::ItemIsEnabled;
    }
    void replace(std::vector<QuickAction> next, QSet<QString> favourites, int selected) {
        bool same = next.size() == rows.size();
        for (std::size_t i = 0; same && i < next.size(); ++i)
            same = next[i].id == rows[i].id;
        favorites = std::move(favourites);
        highlighted = selected;
        if (same) {
            rows = std::move(next);
            if (!rows.empty()) emit dataChanged(index(0), index(int(rows.size()) - 1));
            return;
        }
        beginResetModel();
        rows = std::move(next);
        endResetModel();
    }

    std::vector<QuickAction> rows;
    QSet<QString> favorites;
    int highlighted = 0;
};

namespace {

class QuickActionDelegate : public QStyledItemDelegate {
  public:
    QuickActionDelegate(QuickActionRows& rows, QObject* parent) : QStyledItemDelegate(parent), rows_(rows) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight() + rowGap};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int row = index.row();
        if (row < 0 || row >= int(rows_.rows.size())) return;
        const QuickAction& action = rows_.rows[std::size_t(row)];
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box(option.rect.x(), option.rect.y(), option.rect.width(), rowHeight());
        if (rows_.highlighted == row) {
            QPainterPath shape;
            shape.addRoundedRect(box, 5, 5);
            painter->fillPath(shape, withOpacity(accent(), 0.18));
        }
        const bool favourite = rows_.favorites.contains(action.id);
        const QRectF star(box.x() + rowPadding, box.center().y() - starSide / 2.0, starSide, starSide);
        SymbolTable::paint(*painter, star, favourite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                           favourite ? accent() : muted());

        const QString side = action.available ? action.category : QStringLiteral("Unavailable");
        const RowType& type = rowType();
        RowTexts& texts = rowTexts();
        const double sideWidth = texts.width(side, type.captionMetrics);
        const double left = star.right() + 10;
        const double right = box.right() - rowPadding;
        const double textWidth = std::max(0.0, right - left - sideWidth - 10);
        if (!action.available) painter->setOpacity(0.45);
        const double titleHeight = type.titleMetrics.height();
        const double hintHeight = type.hintMetrics.height();
        const double top = box.center().y() - (titleHeight + 3 + hintHeight) / 2;
        painter->setFont(type.title);
        painter->setPen(textColor());
        painter->drawStaticText(QPointF(left, top),
                                texts.get(0, action.title, type.title, type.titleMetrics, textWidth));
        painter->setFont(type.hint);
        painter->setPen(muted());
        painter->drawStaticText(QPointF(left, top + titleHeight + 3),
                                texts.get(1, action.hint, type.hint, type.hintMetrics, textWidth));
        painter->setFont(type.caption);
        painter->drawStaticText(
            QPointF(right - sideWidth, box.center().y() - type.captionMetrics.height() / 2),
            texts.get(2, side, type.caption, type.captionMetrics, sideWidth + 1));
        painter->restore();
    }

  private:
    QuickActionRows& rows_;
};

} // namespace

// --- ActionSearch ------------------------------------------------------------------------------

ActionSearch::ActionSearch(QuickActionModel& model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setPlaceholderText(QStringLiteral("Search actions or files…"));
    setAccessibleName(QStringLiteral("Search actions or files"));
    setFixedHeight(fieldHeight);
    setFont(systemFont(13));
    setClearButtonEnabled(false);
    setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                       " padding: 0 8px; selection-background-color: %4; }")
            .arg(withOpacity(textColor(), 0.06).name(QColor::HexArgb), textColor().name(),
                 withOpacity(accent(), 0.55).name(QColor::HexArgb),
                 withOpacity(accent(), 0.45).name(QColor::HexArgb)));
    commitFieldText(
        this, this, [this] { return model_.query(); },
        [this](const QString& text) {
            model_.setQuery(text);
            model_.setSelected(0);
        });
    sync();
}

void ActionSearch::sync() {
    if (text() != model_.query()) setText(model_.query());
}

void ActionSearch::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        model_.setSelected(std::min(model_.selected() + 1, std::max(count - 1, 0)));
        return;
    case Qt::Key_Up:
        model_.setSelected(std::max(model_.selected() - 1, 0));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (activate) activate();
        return;
    case Qt::Key_Escape:
        if (cancel) cancel();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

// --- QuickActionList ---------------------------------------------------------------------------

QuickActionList::QuickActionList(QWidget* parent) : QListView(parent) {
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Quick actions"));
}

QRect QuickActionList::starRect(int row) const {
    const QRect rect = visualRect(model()->index(row, 0));
    return QRect(rect.x(), rect.y(), rowPadding + starSide + 5, rowHeight());
}

QRect QuickActionList::commandRect(int row) const {
    const QRect rect = visualRect(model()->index(row, 0));
    const int left = rect.x() + rowPadding + starSide + 5;
    return QRect(left, rect.y(), rect.right() - left + 1, rowHeight());
}

void QuickActionList::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void QuickActionList::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void QuickActionList::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void QuickActionList::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

void QuickActionList::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const int row = indexAt(at).row();
    if (row < 0) return;
    if (starRect(row).contains(at)) {
        if (starClicked) starClicked(row);
    } else if (commandRect(row).contains(at)) {
        if (commandClicked) commandClicked(row);
    }
}

bool QuickActionList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = indexAt(help->pos()).row();
        if (row >= 0 && starRect(row).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QStringLiteral("Pin or unpin action"), viewport());
        } else if (row >= 0) {
            const QModelIndex index = model()->index(row, 0);
            QToolTip::showText(help->globalPos(),
                               index.data(Qt::DisplayRole).toString() + QStringLiteral(" • ") +
                                   index.data(Qt::AccessibleDescriptionRole).toString(),
                               viewport());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QListView::viewportEvent(event);
}

// --- QuickActionsView --------------------------------------------------------------------------

QuickActionsView::QuickActionsView(Studio& studio, QWidget* parent)
    : QDialog(parent), studio_(studio), model_(studio.quickActions()) {
    setObjectName(QString::fromLatin1(sheetName));
    setWindowTitle(QStringLiteral("Quick Actions"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, panel());
    colours.setColor(QPalette::WindowText, textColor());
    colours.setColor(QPalette::Text, textColor());
    colours.setColor(QPalette::Base, panel());
    setPalette(colours);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Quick Actions"), this);
    title->setFont(textFont(TextStyle::title2));
    defined(title, "Quick Actions");
    header->addWidget(title);
    header->addStretch(1);
    auto* key = new QLabel(QStringLiteral("Ctrl+K"), this);
    key->setFont(textFont(TextStyle::body));
    QPalette mutedText = key->palette();
    mutedText.setColor(QPalette::WindowText, muted());
    key->setPalette(mutedText);
    header->addWidget(key);
    column->addLayout(header);

    search_ = new ActionSearch(model_, this);
    search_->cancel = [this] { studio_.setQuickActionsVisible(false); };
    search_->activate = [this] { activateSelected(); };
    column->addWidget(search_);

    auto* caption =
        new QLabel(QStringLiteral("Search tools, effects, or open files. Star your frequent actions."), this);
    caption->setFont(textFont(TextStyle::caption));
    caption->setPalette(mutedText);
    column->addWidget(caption);

    rows_ = new QuickActionRows(this);
    list_ = new QuickActionList(this);
    list_->setModel(rows_);
    list_->setItemDelegate(new QuickActionDelegate(*rows_, list_));
    list_->starClicked = [this](int row) {
        if (row < int(rows_->rows.size())) model_.toggle(rows_->rows[std::size_t(row)].id);
    };
    list_->commandClicked = [this](int row) {
        if (row >= int(rows_->rows.size())) return;
        const QuickAction action = rows_->rows[std::size_t(row)];
        execute(action);
    };
    column->addWidget(list_, 1);

    empty_ = new QLabel(QStringLiteral("No matching actions."), this);
    empty_->setFont(textFont(TextStyle::body));
    empty_->setPalette(mutedText);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(empty_, 1);

    auto* help = new QLabel(QStringLiteral("↑ ↓ choose   ·   Return run   ·   Esc close"), this);
    help->setFont(textFont(TextStyle::caption));
    column->addWidget(help);

    refresh_ = new CommandRefresh([this] { rebuild(); }, this);
    refresh_->follow(studio_, model_);
    rebuild();
    // Typing goes to the field as soon as the sheet shows, and replaces the query it kept.
    QTimer::singleShot(0, search_, [field = search_] {
        if (!field->window()) return;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

const std::vector<QuickAction>& QuickActionsView::rows() const {
    return rows_->rows;
}

void QuickActionsView::rebuild() {
    refresh_->flush();
    ++rebuilds_;
    std::vector<QuickAction> shown = model_.filter(studio_.quickActionCatalog());
    const bool empty = shown.empty();
    const int scroll = list_->verticalScrollBar()->value();
    rows_->replace(std::move(shown), model_.favorites(), model_.selected());
    list_->verticalScrollBar()->setValue(scroll);
    search_->count = int(rows_->rows.size());
    search_->sync();
    list_->setVisible(!empty);
    empty_->setVisible(empty);
    list_->viewport()->update();
    if (model_.selected() != shownSelected_ || model_.query() != shownQuery_) keepSelectionVisible();
    shownSelected_ = model_.selected();
    shownQuery_ = model_.query();
}

void QuickActionsView::keepSelectionVisible() {
    const int selected = model_.selected();
    if (selected < 0 || selected >= int(rows_->rows.size())) return;
    list_->scrollTo(rows_->index(selected), QAbstractItemView::EnsureVisible);
}

void QuickActionsView::activateSelected() {
    const std::vector<QuickAction> shown = model_.filter(studio_.quickActionCatalog());
    const int selected = model_.selected();
    if (selected < 0 || selected >= int(shown.size())) return;
    execute(shown[std::size_t(selected)]);
}

void QuickActionsView::execute(const QuickAction& action) {
    if (!action.available || studio_.busy()) return;
    studio_.setQuickActionsVisible(false);
    QPointer<Studio> studio = &studio_;
    QTimer::singleShot(runDelay, &studio_, [studio, run = action.run] {
        if (studio && !studio->busy() && run) run();
    });
}

void QuickActionsView::reject() {
    if (studio_.quickActionsVisible())
        studio_.setQuickActionsVisible(false); // the host's connection takes the sheet down
    else
        dismiss();
}

void QuickActionsView::dismiss() {
    hide();
    setParent(nullptr);
    deleteLater();
}

QuickActionsView* QuickActionsView::shown(QWidget* host) {
    if (!host) return nullptr;
    return host->window()->findChild<QuickActionsView*>(QString::fromLatin1(sheetName),
                                                        Qt::FindDirectChildrenOnly);
}

void QuickActionsView::attach(QWidget* host, Studio& studio) {
    QObject::connect(&studio, &Studio::quickActionsVisibleChanged, host,
                     [host, guarded = QPointer<Studio>(&studio)] {
                         if (!guarded) return;
                         QuickActionsView* sheet = shown(host);
                         if (guarded->quickActionsVisible() && !sheet) {
                             sheet = new QuickActionsView(*guarded, host->window());
                             sheet->open();
                         } else if (!guarded->quickActionsVisible() && sheet) {
                             sheet->dismiss();
                         }
                     });
}

} // namespace tq

#include "moc_QuickActionsView.cpp"
