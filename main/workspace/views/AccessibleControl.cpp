#include "main/workspace/views/AccessibleControl.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tq {

namespace {

using Descriptions = QHash<const QObject*, std::shared_ptr<const AccessibleControl>>;

// A shown text from one with mnemonic marks: "&&" is a shown "&", a single "&" marks the next
// letter and shows nothing.
QString withoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

Descriptions& descriptions() {
    static Descriptions table;
    return table;
}

std::shared_ptr<const AccessibleControl> descriptionOf(const QObject* object) {
    return descriptions().value(object);
}

// The elements handed out for a widget's drawn items, by index.
QHash<const QObject*, std::vector<QAccessible::Id>>& itemIds() {
    static QHash<const QObject*, std::vector<QAccessible::Id>> table;
    return table;
}

// A part drawn by a widget, with no object of its own: a leaf under the widget's interface that
// acts through it.
template <class Owner> class LeafAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    explicit LeafAccessible(Owner* owner) : owner_(owner) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    QPointer<Owner> owner_;
};

// One drawn item of a described widget, read from the description at every question.
class ItemAccessible : public LeafAccessible<QWidget> {
  public:
    ItemAccessible(QWidget* widget, int index) : LeafAccessible(widget), index_(index) {}

    bool isValid() const override { return owner_ && item().has_value(); }
    QAccessible::Role role() const override {
        const auto control = owner_ ? descriptionOf(owner_.data()) : nullptr;
        return control ? control->itemRole : QAccessible::PageTab;
    }
    QString text(QAccessible::Text kind) const override {
        const auto shown = item();
        return shown && kind == QAccessible::Name ? shown->name : QString();
    }
    QRect rect() const override {
        const auto shown = item();
        if (!shown) return {};
        return QRect(owner_->mapToGlobal(shown->rect.topLeft()), shown->rect.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto shown = item();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = shown->selected;
        state.focusable = owner_->focusPolicy() != Qt::NoFocus;
        state.focused = shown->selected && owner_->hasFocus();
        state.disabled = !owner_->isEnabled();
        state.invisible = !owner_->isVisible();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        const auto shown = item();
        if (!shown || !shown->choose || !owner_->isEnabled()) return {};
        return {QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& name) override {
        const auto shown = item();
        if (shown && shown->choose && owner_->isEnabled() &&
            name == QAccessibleActionInterface::pressAction())
            shown->choose();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    std::optional<AccessibleControl::Item> item() const {
        const auto control = owner_ ? descriptionOf(owner_.data()) : nullptr;
        if (!control || !control->items) return std::nullopt;
        std::vector<AccessibleControl::Item> all = control->items();
        if (index_ < 0 || std::size_t(index_) >= all.size()) return std::nullopt;
        return all[std::size_t(index_)];
    }

    int index_;
};

QAccessibleInterface* itemAccessible(QWidget* widget, int index) {
    std::vector<QAccessible::Id>& made = itemIds()[widget];
    if (made.size() <= std::size_t(index)) made.resize(std::size_t(index) + 1, 0);
    QAccessible::Id& id = made[std::size_t(index)];
    if (id) return QAccessible::accessibleInterface(id);
    auto* element = new ItemAccessible(widget, index);
    id = QAccessible::registerAccessibleInterface(element);
    return element;
}

// Answers from the widget's description, read afresh at every question.
class DescribedAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit DescribedAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            const auto control = descriptionOf(object());
            if (control && control->range) return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::Role role() const override {
        const auto control = descriptionOf(object());
        if (!control) return QAccessibleWidget::role();
        if (control->role == QAccessible::Button && control->popup && control->popup())
            return QAccessible::ButtonMenu;
        return control->role;
    }

    // The widget's own children, then its popup, then its drawn items.
    int childCount() const override {
        return QAccessibleWidget::childCount() + (popupWidget() ? 1 : 0) + itemCount();
    }
    QAccessibleInterface* child(int index) const override {
        int own = QAccessibleWidget::childCount();
        if (index < own) return QAccessibleWidget::child(index);
        if (QWidget* popup = popupWidget()) {
            if (index == own) return QAccessible::queryAccessibleInterface(popup);
            ++own;
        }
        return index - own < itemCount() ? itemAccessible(widget(), index - own) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        int own = QAccessibleWidget::childCount();
        QWidget* popup = popupWidget();
        if (popup && child->object() == popup) return own;
        if (popup) ++own;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        const std::vector<QAccessible::Id>& made = itemIds()[object()];
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i] == id) return own + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }

    QString text(QAccessible::Text kind) const override {
        const auto control = descriptionOf(object());
        if (control) {
            if (kind == QAccessible::Name && control->name) return control->name();
            if (kind == QAccessible::Description && control->description) return control->description();
            if (kind == QAccessible::Value) {
                if (control->value) return control->value();
                if (control->range && control->range->current)
                    return QString::number(currentValue().toDouble(), 'g', 6);
            }
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto control = descriptionOf(object());
        if (!control) return state;
        if (control->checked) {
            state.checkable = true;
            state.checked = control->checked();
            // A toggle button reads as pressed or not, as the desktop's screen readers ask it.
            if (control->role == QAccessible::Button) state.pressed = state.checked;
        }
        if (control->selected) {
            state.selectable = true;
            state.selected = control->selected();
        }
        if (control->range && !control->range->set) state.readOnly = true;
        if (control->popup && control->popup()) state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        const auto control = descriptionOf(object());
        if (control && widget()->isEnabled())
            for (const auto& [name, run] : actionsOf(*control))
                names << name;
        for (const QString& own : QAccessibleWidget::actionNames())
            if (!names.contains(own)) names << own;
        return names;
    }

    void doAction(const QString& name) override {
        const auto control = descriptionOf(object());
        if (control && widget()->isEnabled())
            for (const auto& [action, run] : actionsOf(*control))
                if (action == name) {
                    run();
                    return;
                }
        QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override {
        const auto control = descriptionOf(object());
        if (!control || !control->range || !control->range->current) return QVariant();
        // What a control reports lies within its range: a meter below its floor reads the floor.
        double value = control->range->current();
        const double low = control->range->minimum ? control->range->minimum() : value;
        const double high = control->range->maximum ? control->range->maximum() : value;
        if (std::isnan(value)) value = std::min(low, high);
        return QVariant(std::clamp(value, std::min(low, high), std::max(low, high)));
    }
    void setCurrentValue(const QVariant& value) override {
        const auto control = descriptionOf(object());
        if (!control || !control->range || !control->range->set || !widget()->isEnabled()) return;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number)) return;
        const double low = control->range->minimum ? control->range->minimum() : number;
        const double high = control->range->maximum ? control->range->maximum() : number;
        control->range->set(std::clamp(number, std::min(low, high), std::max(low, high)));
    }
    QVariant maximumValue() const override {
        const auto control = descriptionOf(object());
        return control && control->range && control->range->maximum ? QVariant(control->range->maximum())
                                                                    : QVariant();
    }
    QVariant minimumValue() const override {
        const auto control = descriptionOf(object());
        return control && control->range && control->range->minimum ? QVariant(control->range->minimum())
                                                                    : QVariant();
    }
    QVariant minimumStepSize() const override {
        const auto control = descriptionOf(object());
        return control && control->range ? QVariant(control->range->step ? control->range->step() : 0.0)
                                         : QVariant();
    }

  private:
    static AccessibleControl::Actions actionsOf(const AccessibleControl& control) {
        return control.actionsNow ? control.actionsNow() : control.actions;
    }
    QWidget* popupWidget() const {
        const auto control = descriptionOf(object());
        return control && control->popup ? control->popup() : nullptr;
    }
    int itemCount() const {
        const auto control = descriptionOf(object());
        return control && control->items ? int(control->items().size()) : 0;
    }
};

// --- List rows ------------------------------------------------------------------------------

// The model an item view's interfaces were made from, and the watch on its changes of rows.
struct ModelWatch {
    QPointer<QAbstractItemModel> model;
    std::vector<QMetaObject::Connection> watching;

    // Watches the model `view` shows now, in place of the one watched before (a view may be given
    // another model, as the history list is for each document): `forget` runs on any change of its
    // rows or columns. Whether the model was another one.
    bool follow(QAbstractItemView* view, const std::function<void()>& forget) {
        if (model == view->model()) return false;
        for (const QMetaObject::Connection& connection : std::exchange(watching, {}))
            QObject::disconnect(connection);
        model = view->model();
        if (!model) return true;
        watching = {QObject::connect(model, &QAbstractItemModel::modelReset, view, forget),
                    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, forget),
                    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, forget),
                    QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget),
                    QObject::connect(model, &QAbstractItemModel::rowsMoved, view, forget),
                    QObject::connect(model, &QAbstractItemModel::columnsInserted, view, forget),
                    QObject::connect(model, &QAbstractItemModel::columnsRemoved, view, forget)};
        return true;
    }
};

struct RowsEntry {
    std::shared_ptr<const AccessibleRows> rows;
    ModelWatch watch;
    // The row interfaces handed out, by row; dropped when the model changes.
    std::vector<QAccessible::Id> made;
};

QHash<const QObject*, RowsEntry>& rowTables() {
    static QHash<const QObject*, RowsEntry> table;
    return table;
}

void forgetRows(const QObject* view) {
    auto found = rowTables().find(view);
    if (found == rowTables().end()) return;
    const std::vector<QAccessible::Id> made = std::move(found->made);
    found->made.clear();
    for (QAccessible::Id id : made)
        if (id) QAccessible::deleteAccessibleInterface(id);
}

// Row interfaces name rows by number: any change of the rows makes them again, and so does another
// model, found when the rows are next counted; a row may be asking then, so its interface goes once
// the question is answered.
void followRows(QAbstractItemView* view) {
    RowsEntry& entry = rowTables()[view];
    const bool handedOut = !entry.made.empty();
    if (entry.watch.follow(view, [view] { forgetRows(view); }) && handedOut)
        QMetaObject::invokeMethod(
            view, [view] { forgetRows(view); }, Qt::QueuedConnection);
}

// The name a screen reader reads for an item of a view: its accessible text, else its shown text.
QString itemName(const QModelIndex& at) {
    const QString text = at.data(Qt::AccessibleTextRole).toString();
    return text.isEmpty() ? at.data(Qt::DisplayRole).toString() : text;
}

// Where an item of a view stands on the screen.
QRect itemRect(const QAbstractItemView* view, const QModelIndex& at) {
    const QRect shown = view->visualRect(at);
    return QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

// The state of a valid item of a view: selectable and focusable, selected, focused while it is the
// view's current one, disabled with its view or by its flags, invisible outside the viewport.
QAccessible::State itemState(const QAbstractItemView* view, const QModelIndex& at) {
    QAccessible::State state;
    const QItemSelectionModel* selection = view->selectionModel();
    state.selectable = true;
    state.focusable = true;
    state.selected = selection && selection->isSelected(at);
    state.focused = view->hasFocus() && view->currentIndex() == at;
    state.disabled = !(at.flags() & Qt::ItemIsEnabled) || !view->isEnabled();
    state.invisible = !view->isVisible() || !view->viewport()->rect().intersects(view->visualRect(at));
    state.offscreen = state.invisible;
    return state;
}

class RowAccessible : public LeafAccessible<QAbstractItemView> {
  public:
    RowAccessible(QAbstractItemView* view, int row) : LeafAccessible(view), row_(row) {}

    bool isValid() const override {
        return owner_ && owner_->model() && row_ < owner_->model()->rowCount(owner_->rootIndex());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (kind == QAccessible::Name) return itemName(index());
        if (kind == QAccessible::Description) return index().data(Qt::ToolTipRole).toString();
        return {};
    }

    QRect rect() const override {
        if (!isValid()) return {};
        return itemRect(owner_, index());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        return itemState(owner_, index());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        QStringList names;
        for (const auto& [name, run] : actions())
            names << name;
        return names;
    }
    void doAction(const QString& name) override {
        for (const auto& [action, run] : actions())
            if (action == name) {
                run();
                return;
            }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QModelIndex index() const { return owner_->model()->index(row_, 0, owner_->rootIndex()); }
    AccessibleControl::Actions actions() const {
        if (!isValid() || !owner_->isEnabled()) return {};
        const auto found = rowTables().find(owner_.data());
        if (found != rowTables().end() && found->rows && found->rows->actions)
            return found->rows->actions(row_);
        // A list the program describes no actions for: a press makes the row the current one, as
        // a click does.
        const QModelIndex at = index();
        if (!(owner_->model()->flags(at) & Qt::ItemIsSelectable)) return {};
        return {{QAccessibleActionInterface::pressAction(), [view = owner_, at = QPersistentModelIndex(at)] {
                     if (view && at.isValid()) view->setCurrentIndex(at);
                 }}};
    }

    int row_;
};

// The list: its rows as its children.
class RowsAccessible : public QAccessibleWidget {
  public:
    explicit RowsAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override {
        followRows(view());
        const QAbstractItemModel* model = view()->model();
        return model ? model->rowCount(view()->rootIndex()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        RowsEntry& entry = rowTables()[view()];
        if (entry.made.size() <= std::size_t(index)) entry.made.resize(std::size_t(index) + 1, 0);
        QAccessible::Id& id = entry.made[std::size_t(index)];
        if (id) return QAccessible::accessibleInterface(id);
        auto* made = new RowAccessible(view(), index);
        id = QAccessible::registerAccessibleInterface(made);
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto found = rowTables().find(view());
        if (!child || found == rowTables().end()) return -1;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (std::size_t row = 0; row < found->made.size(); ++row)
            if (found->made[row] == id) return int(row);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() && at.parent() == view()->rootIndex() ? child(at.row()) : nullptr;
    }

  private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
};

// --- Trees -----------------------------------------------------------------------------------

// What a tree view shows, as a table: a row for each shown item (a folder's children under it
// while it is open), a column for each of the model's columns, the header's cells first.
// The rows are read from the model and the view's open folders, never from the view's own layout,
// which lags behind the model until the view lays itself out again.
struct TreeEntry {
    std::vector<QPersistentModelIndex> rows;
    QPersistentModelIndex root;
    // The model the rows were read from, and the watch on its changes.
    ModelWatch watch;
    bool current = false;
    // The cell interfaces handed out, by child index; dropped when the rows change.
    QHash<int, QAccessible::Id> made;
};

QHash<const QObject*, TreeEntry>& treeTables() {
    static QHash<const QObject*, TreeEntry> table;
    return table;
}

void forgetCells(const QObject* view) {
    auto found = treeTables().find(view);
    if (found == treeTables().end()) return;
    found->current = false;
    const QHash<int, QAccessible::Id> made = std::exchange(found->made, {});
    for (QAccessible::Id id : made)
        QAccessible::deleteAccessibleInterface(id);
}

void addShownRows(const QTreeView* view, const QModelIndex& parent,
                  std::vector<QPersistentModelIndex>& rows) {
    const QAbstractItemModel* model = view->model();
    const int count = model->rowCount(parent);
    for (int row = 0; row < count; ++row) {
        if (view->isRowHidden(row, parent)) continue;
        const QModelIndex at = model->index(row, 0, parent);
        rows.emplace_back(at);
        if (view->isExpanded(at)) addShownRows(view, at, rows);
    }
}

// Any change of the rows makes them again, and the cells handed out for them.
void watchModel(QTreeView* view, TreeEntry& entry) {
    entry.watch.follow(view, [view] { forgetCells(view); });
}

// The rows `view` shows now (made again after any change of the model, of an open folder or of
// the view's root).
const std::vector<QPersistentModelIndex>& shownRows(QTreeView* view) {
    TreeEntry& entry = treeTables()[view];
    if (entry.current && entry.root == view->rootIndex() && entry.watch.model == view->model())
        return entry.rows;
    if (entry.current && !entry.made.isEmpty())
        // A cell may be asking: its interface goes once the question is answered.
        QMetaObject::invokeMethod(
            view, [view] { forgetCells(view); }, Qt::QueuedConnection);
    watchModel(view, entry);
    entry.rows.clear();
    entry.root = view->rootIndex();
    if (view->model()) addShownRows(view, view->rootIndex(), entry.rows);
    entry.current = true;
    return entry.rows;
}

int treeColumns(const QTreeView* view) {
    // Counted as the view's own events count them: the columns of the model's top level.
    return view->model() ? view->model()->columnCount() : 0;
}

// A cell of a tree's table: one of its header's (row -1) or an item's.
class CellAccessible : public LeafAccessible<QTreeView>, public QAccessibleTableCellInterface {
  public:
    CellAccessible(QTreeView* view, int row, int column) : LeafAccessible(view), row_(row), column_(column) {}

    bool isValid() const override {
        if (!owner_ || !owner_->model() || column_ >= treeColumns(owner_)) return false;
        return row_ < 0 || index().isValid();
    }
    QAccessible::Role role() const override {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::TreeItem;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        if (row_ < 0)
            return kind == QAccessible::Name
                       ? owner_->model()->headerData(column_, Qt::Horizontal, Qt::DisplayRole).toString()
                       : QString();
        const QModelIndex at = index();
        if (kind == QAccessible::Name) return itemName(at);
        if (kind == QAccessible::Description) {
            const QString text = at.data(Qt::AccessibleDescriptionRole).toString();
            return text.isEmpty() ? at.data(Qt::ToolTipRole).toString() : text;
        }
        return {};
    }

    QRect rect() const override {
        if (!isValid()) return {};
        if (row_ < 0) {
            const QHeaderView* header = owner_->header();
            const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                                header->height());
            return QRect(header->mapToGlobal(section.topLeft()), section.size());
        }
        return itemRect(owner_, index());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (row_ < 0) {
            state.invisible = !owner_->isVisible() || owner_->header()->isHidden() ||
                              owner_->header()->isSectionHidden(column_);
            state.offscreen = state.invisible;
            return state;
        }
        const QModelIndex at = index();
        state = itemState(owner_, at);
        if (column_ == 0 && owner_->model()->hasChildren(at)) {
            state.expandable = true;
            state.expanded = owner_->isExpanded(at);
            state.collapsed = !state.expanded;
        }
        if (const QVariant check = at.data(Qt::CheckStateRole); check.isValid()) {
            state.checkable = true;
            state.checked = check.toInt() == Qt::Checked;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // A press makes the row the current one, as a click does; a folder's toggle opens or closes it.
    QStringList actionNames() const override {
        if (!isValid() || row_ < 0 || !owner_->isEnabled()) return {};
        QStringList names;
        if (index().flags() & Qt::ItemIsSelectable) names << QAccessibleActionInterface::pressAction();
        if (state().expandable) names << QAccessibleActionInterface::toggleAction();
        return names;
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        const QModelIndex at = index();
        if (name == QAccessibleActionInterface::pressAction())
            owner_->setCurrentIndex(at);
        else
            owner_->setExpanded(at, !owner_->isExpanded(at));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return std::max(row_, 0); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    QModelIndex index() const {
        const std::vector<QPersistentModelIndex>& rows = shownRows(owner_);
        if (row_ < 0 || std::size_t(row_) >= rows.size() || !rows[std::size_t(row_)].isValid()) return {};
        const QModelIndex first = rows[std::size_t(row_)];
        return column_ == 0 ? first : first.siblingAtColumn(column_);
    }

    int row_;
    int column_;
};

// The interface of the tree's child `child` (the header's cells first, then the rows' cells).
QAccessibleInterface* treeChild(QTreeView* view, int child) {
    const int columns = treeColumns(view);
    const int rows = int(shownRows(view).size());
    if (columns <= 0 || child < 0 || child >= (rows + 1) * columns) return nullptr;
    TreeEntry& entry = treeTables()[view];
    if (const QAccessible::Id id = entry.made.value(child)) return QAccessible::accessibleInterface(id);
    auto* made = new CellAccessible(view, child / columns - 1, child % columns);
    entry.made.insert(child, QAccessible::registerAccessibleInterface(made));
    return made;
}

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    if (!isValid() || row_ < 0) return {};
    return {treeChild(owner_.data(), column_)};
}

// The tree: a table of its shown rows, with its header.
class TreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TreeAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return view()->model() ? (rowCount() + 1) * columnCount() : 0; }
    QAccessibleInterface* child(int index) const override { return treeChild(view(), index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto found = treeTables().find(view());
        if (!child || found == treeTables().end()) return -1;
        return found->made.key(QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)), -1);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at(x, y);
        const QHeaderView* header = view()->header();
        if (header->isVisible() && QRect(header->mapToGlobal(QPoint()), header->size()).contains(at))
            return child(header->logicalIndexAt(header->mapFromGlobal(at)));
        return cellOf(view()->indexAt(view()->viewport()->mapFromGlobal(at)));
    }
    QAccessibleInterface* focusChild() const override {
        return view()->hasFocus() ? cellOf(view()->currentIndex()) : nullptr;
    }

    // QAccessibleTableInterface.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        return child((row + 1) * columnCount() + column);
    }
    int columnCount() const override { return treeColumns(view()); }
    int rowCount() const override { return view()->model() ? int(shownRows(view()).size()) : 0; }
    QString columnDescription(int column) const override {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        if (!view()->selectionModel()) return cells;
        for (const QModelIndex& at : view()->selectionModel()->selectedIndexes())
            if (QAccessibleInterface* cell = cellOf(at)) cells << cell;
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedRows() const override {
        QList<int> chosen;
        const QItemSelectionModel* selection = view()->selectionModel();
        if (!selection) return chosen;
        const std::vector<QPersistentModelIndex>& rows = shownRows(view());
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (selection->isRowSelected(rows[row].row(), rows[row].parent())) chosen << int(row);
        return chosen;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override { return chooseRow(row, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return chooseRow(row, QItemSelectionModel::Deselect); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(view()); }

  private:
    QTreeView* view() const { return static_cast<QTreeView*>(widget()); }

    QAccessibleInterface* cellOf(const QModelIndex& at) const {
        if (!at.isValid()) return nullptr;
        const QModelIndex first = at.siblingAtColumn(0);
        const std::vector<QPersistentModelIndex>& rows = shownRows(view());
        const auto found = std::find(rows.begin(), rows.end(), first);
        return found == rows.end() ? nullptr : cellAt(int(found - rows.begin()), at.column());
    }
    bool chooseRow(int row, QItemSelectionModel::SelectionFlags how) {
        QItemSelectionModel* selection = view()->selectionModel();
        if (!selection || row < 0 || row >= rowCount()) return false;
        selection->select(QModelIndex(shownRows(view())[std::size_t(row)]), how | QItemSelectionModel::Rows);
        return true;
    }
};

// Keeps the rows of `view` in step with its open folders (once per view).
void trackTree(QTreeView* view) {
    if (treeTables().contains(view)) return;
    treeTables()[view];
    QObject::connect(view, &QObject::destroyed, [view] {
        forgetCells(view);
        treeTables().remove(view);
    });
    const auto forget = [view] { forgetCells(view); };
    QObject::connect(view, &QTreeView::expanded, view, forget);
    QObject::connect(view, &QTreeView::collapsed, view, forget);
    watchModel(view, treeTables()[view]);
}

// --- Menus and pickers -----------------------------------------------------------------------

// The name Qt gives a button: its accessible name, else its text without the mnemonic marks.
QString buttonName(const QAbstractButton* button) {
    if (!button->accessibleName().isEmpty()) return button->accessibleName();
    const QString text = withoutMnemonics(button->text());
    return text.isEmpty() ? button->toolTip() : text;
}

// A menu item as a screen reader reads it: the text shown, without the mnemonic marks ("&&" is a
// shown "&") and without a shortcut written after a tab (that is the item's accelerator).
struct MenuText {
    QString name;
    QString accelerator;
};

MenuText menuText(const QAction* action) {
    QString text = action->text();
    MenuText read;
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        read.accelerator = text.mid(tab + 1).trimmed();
        text.truncate(tab);
    }
    read.name = withoutMnemonics(text).trimmed();
    if (read.name.isEmpty()) {
        // An item drawn by a widget (a button in the menu) reads as that widget.
        if (const auto* holder = qobject_cast<const QWidgetAction*>(action);
            holder && holder->defaultWidget()) {
            QWidget* shown = holder->defaultWidget();
            read.name = shown->accessibleName();
            if (read.name.isEmpty())
                for (const QAbstractButton* button : shown->findChildren<QAbstractButton*>())
                    if (read.name.isEmpty()) read.name = buttonName(button);
        }
        if (read.name.isEmpty() && action->menu()) read.name = withoutMnemonics(action->menu()->title());
        if (read.name.isEmpty()) read.name = action->toolTip();
        if (read.name.isEmpty()) read.name = action->iconText();
        read.name = read.name.trimmed();
    }
    if (read.accelerator.isEmpty() && !action->shortcut().isEmpty())
        read.accelerator = action->shortcut().toString(QKeySequence::NativeText);
    return read;
}

class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuItemAccessible(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return menu_ && action_ && menu_->actions().contains(action_.data()); }
    QObject* object() const override { return action_.data(); }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return menu_ ? QAccessible::queryAccessibleInterface(menu_.data()) : nullptr;
    }
    int childCount() const override { return submenu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && submenu() ? QAccessible::queryAccessibleInterface(submenu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override {
        if (!action_) return QAccessible::NoRole;
        return action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QString text(QAccessible::Text kind) const override {
        if (!action_) return {};
        switch (kind) {
        case QAccessible::Name:
            return menuText(action_).name;
        case QAccessible::Accelerator:
            return menuText(action_).accelerator;
        case QAccessible::Description:
            return action_->toolTip() == action_->text() ? QString() : action_->toolTip();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect place = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.disabled = !action_->isEnabled();
        state.invisible = !action_->isVisible() || !menu_->isVisible();
        state.offscreen = state.invisible;
        state.focusable = !action_->isSeparator();
        state.focused = menu_->activeAction() == action_;
        state.selected = state.focused;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.hasPopup = submenu() != nullptr;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator() || !action_->isEnabled()) return {};
        if (submenu()) return {QAccessibleActionInterface::showMenuAction()};
        return {QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        if (submenu()) {
            menu_->setActiveAction(action_);
            return;
        }
        // After the answer to the caller, as a click would: the item may close the menu.
        QMetaObject::invokeMethod(
            action_.data(),
            [menu = menu_, action = action_] {
                if (!menu || !action) return;
                menu->hide();
                action->trigger();
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QMenu* submenu() const { return action_ ? action_->menu() : nullptr; }
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// A menu: its actions as its children, in the order (and at the indexes) the menu announces them.
class MenuAccessible : public QAccessibleWidget {
  public:
    explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}
    ~MenuAccessible() override {
        for (auto made = items_.cbegin(); made != items_.cend(); ++made)
            if (QAccessibleInterface* element = QAccessible::accessibleInterface(made.value());
                element && element->object() == made.key())
                QAccessible::deleteAccessibleInterface(made.value());
    }

    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        if (index < 0 || index >= actions.size()) return nullptr;
        QAction* action = actions[index];
        // The registry drops an item's element with its action (the element's object).
        if (const QAccessible::Id id = items_.value(action))
            if (QAccessibleInterface* element = QAccessible::accessibleInterface(id);
                element && element->object() == action)
                return element;
        auto* element = new MenuItemAccessible(menu(), action);
        items_.insert(action, QAccessible::registerAccessibleInterface(element));
        return element;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action ? child(int(menu()->actions().indexOf(action))) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* active = menu()->activeAction();
        return active ? child(int(menu()->actions().indexOf(active))) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString title = withoutMnemonics(menu()->title());
            if (!title.isEmpty()) return title;
            if (QAction* owner = menu()->menuAction(); owner && !owner->text().isEmpty())
                return menuText(owner).name;
        }
        return QAccessibleWidget::text(kind);
    }

  private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
    mutable QHash<QAction*, QAccessible::Id> items_;
};

// The layout that holds `widget` directly, searched from `layout` down.
QLayout* holderOf(QLayout* layout, const QWidget* widget) {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return layout;
        if (QLayout* found = holderOf(item->layout(), widget)) return found;
    }
    return nullptr;
}

// The text of the label laid out right before `widget` (in a form, the field's label).
QString labelBeside(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    QLayout* holder = parent ? holderOf(parent->layout(), widget) : nullptr;
    if (!holder) return {};
    const QLabel* label = nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(holder)) {
        label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(widget)));
    } else {
        const int at = holder->indexOf(widget);
        if (at > 0 && holder->itemAt(at - 1)->widget())
            label = qobject_cast<const QLabel*>(holder->itemAt(at - 1)->widget());
    }
    return label ? withoutMnemonics(label->text()).trimmed() : QString();
}

// A picker (a combo box that is not editable): named by its accessible name or the label beside
// it, valued by its choice, with the list it opens as its child. Closed, its choice is also its
// text, which is what the desktop's screen readers read of a closed drop-down.
class PickerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PickerAccessible(QComboBox* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The text interface, read only: the choice shown.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString shown = picker()->currentText();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        const int end = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(picker()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    int childCount() const override { return picker()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && picker()->view() ? QAccessible::queryAccessibleInterface(picker()->view())
                                              : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && picker()->view() && child->object() == picker()->view() ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return picker()->currentText();
        if (kind == QAccessible::Name) {
            // The accessible name, else the label whose buddy the picker is, else the label beside
            // it, else its hover text; only a picker with none of them says its choice.
            QString name = QAccessibleWidget::text(QAccessible::Name);
            if (name.isEmpty()) name = labelBeside(picker());
            if (name.isEmpty()) name = picker()->toolTip();
            return name.isEmpty() ? picker()->currentText() : name;
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.hasPopup = true;
        state.expanded = picker()->view() && picker()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (picker()->isEnabled()) names << QAccessibleActionInterface::showMenuAction();
        for (const QString& own : QAccessibleWidget::actionNames())
            if (!names.contains(own)) names << own;
        return names;
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::showMenuAction() && picker()->isEnabled()) {
            // The list runs its own event loop: opened after the answer to the caller.
            QMetaObject::invokeMethod(picker(), &QComboBox::showPopup, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(name);
    }

  private:
    QComboBox* picker() const { return static_cast<QComboBox*>(widget()); }
};

// A scroll area read as the toolkit reads it (its viewport, the containers of its shown scroll bars
// and its shown corner widget), but a question for a child past those is answered with none: the
// toolkit's own reading takes the child at whatever index a screen reader names, past the end of
// its list too, and a reader asking by an index it counted before a scroll bar went (or any index)
// ended the program.
class ScrollAreaAccessible : public QAccessibleWidget {
  public:
    explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }
    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = shownChildren();
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children.at(index))
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return int(shownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!area()->isVisible()) return nullptr;
        for (QWidget* child : shownChildren())
            if (QRect(child->mapToGlobal(QPoint(0, 0)), child->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(child);
        return nullptr;
    }

  private:
    QAbstractScrollArea* area() const { return static_cast<QAbstractScrollArea*>(widget()); }
    QWidgetList shownChildren() const {
        QWidgetList children;
        if (QWidget* viewport = area()->viewport()) children << viewport;
        for (QScrollBar* bar : {area()->horizontalScrollBar(), area()->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget()) children << bar->parentWidget();
        if (QWidget* corner = area()->cornerWidget(); corner && corner->isVisible()) children << corner;
        return children;
    }
};

// The scroll areas the toolkit reads as plain scroll areas: the others (item views, text editors,
// the window area) have readings of their own.
QAbstractScrollArea* plainScrollArea(QObject* object) {
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    if (!area || qobject_cast<QAbstractItemView*>(object) || qobject_cast<QTextEdit*>(object) ||
        qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QMdiArea*>(object))
        return nullptr;
    return area;
}

void remember(QWidget* widget, AccessibleControl control) {
    const bool known = descriptions().contains(widget);
    descriptions().insert(widget, std::make_shared<const AccessibleControl>(std::move(control)));
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] {
            descriptions().remove(widget);
            for (QAccessible::Id id : itemIds().take(widget))
                if (id) QAccessible::deleteAccessibleInterface(id);
        });
}

// Keeps the row interfaces of `view` in step with its model (once per view).
void trackRows(QAbstractItemView* view) {
    if (rowTables().contains(view)) return;
    rowTables()[view];
    QObject::connect(view, &QObject::destroyed, [view] {
        forgetRows(view);
        rowTables().remove(view);
    });
    followRows(view);
}

// A list read as the rows it shows: the toolkit's own table reading counts the rows of the model's
// root while it shows those of another folder, and hands out nothing for rows it counted. Trees and
// tables keep the toolkit's reading (its rows, columns, headers and children, counted from what the
// view shows), which is also what the toolkit's own events name their cells by.
bool readAsRows(const QObject* object) {
    if (object->inherits("QComboBoxListView")) return false;
    return qobject_cast<const QListView*>(object) != nullptr;
}

QAccessibleInterface* describedFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A view being torn down is only a plain widget by now (its focus, given up on the way, asks
    // for a reading): it is known by the cast failing, and read as nothing of its own.
    auto* view = qobject_cast<QAbstractItemView*>(object);
    if (view && (rowTables().contains(object) || readAsRows(object))) {
        trackRows(view);
        return new RowsAccessible(view);
    }
    if (auto* tree = qobject_cast<QTreeView*>(object); tree && !rowTables().contains(object)) {
        trackTree(tree);
        return new TreeAccessible(tree);
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) return new MenuAccessible(menu);
    if (auto* picker = qobject_cast<QComboBox*>(object); picker && !picker->isEditable())
        return new PickerAccessible(picker);
    if (!descriptions().contains(object)) {
        if (QAbstractScrollArea* area = plainScrollArea(object)) return new ScrollAreaAccessible(area);
        auto* button = qobject_cast<QAbstractButton*>(object);
        if (!button || !(qobject_cast<QToolButton*>(button) || button->isCheckable())) return nullptr;
        remember(button, buttonControl(button));
    }
    return new DescribedAccessible(widget);
}

void installFactory() {
    static const bool installed = (QAccessible::installFactory(describedFactory), true);
    (void)installed;
}

} // namespace

AccessibleControl AccessibleControl::button(std::function<void()> press) {
    AccessibleControl control;
    control.role = QAccessible::Button;
    control.actions = {{QAccessibleActionInterface::pressAction(), std::move(press)}};
    return control;
}

AccessibleControl AccessibleControl::slider(Range range, std::function<void(int)> nudge,
                                            QAccessible::Role role) {
    AccessibleControl control;
    control.role = role;
    control.range = std::move(range);
    control.actions = {{QAccessibleActionInterface::increaseAction(), [nudge] { nudge(1); }},
                       {QAccessibleActionInterface::decreaseAction(), [nudge] { nudge(-1); }}};
    return control;
}

AccessibleControl AccessibleControl::meter(std::function<double()> level, double minimum, double maximum,
                                           std::function<QString()> text) {
    AccessibleControl control;
    // Read as a progress bar: the level bar of the accessibility buses, with its value.
    control.role = QAccessible::ProgressBar;
    control.range =
        Range{std::move(level), [minimum] { return minimum; }, [maximum] { return maximum; }, {}, {}};
    control.value = std::move(text);
    return control;
}

void describeAccessible(QWidget* widget, AccessibleControl control) {
    installFactory();
    remember(widget, std::move(control));
    // An interface made before the description (a base class's constructor may announce a name
    // change while assistive technology listens) is not ours: it is dropped, and the next question
    // makes ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<DescribedAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announceAccessibleValue(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    const auto control = descriptionOf(widget);
    QVariant value;
    if (control && control->range && control->range->current)
        value = control->range->current();
    else if (control && control->value)
        value = control->value();
    QAccessibleValueChangeEvent change(widget, value);
    QAccessible::updateAccessibility(&change);
}

void announceAccessibleState(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent change(widget, changed);
    QAccessible::updateAccessibility(&change);
}

AccessibleControl buttonControl(QAbstractButton* button) {
    AccessibleControl control;
    control.role = qobject_cast<QRadioButton*>(button) ? QAccessible::RadioButton
                   : qobject_cast<QCheckBox*>(button)  ? QAccessible::CheckBox
                                                       : QAccessible::Button;
    control.name = [button] { return buttonName(button); };
    if (button->isCheckable()) control.checked = [button] { return button->isChecked(); };
    auto* tool = qobject_cast<QToolButton*>(button);
    auto* push = qobject_cast<QPushButton*>(button);
    control.popup = [tool, push]() -> QWidget* {
        if (tool) return tool->menu();
        return push ? push->menu() : nullptr;
    };
    control.actionsNow = [button, tool, push] {
        const auto click = [button] { button->click(); };
        if ((tool && tool->menu()) || (push && push->menu())) {
            // Opened after the answer to the caller: the menu runs its own event loop.
            return AccessibleControl::Actions{{QAccessibleActionInterface::showMenuAction(), [button] {
                                                   QMetaObject::invokeMethod(
                                                       button,
                                                       [button] {
                                                           if (auto* t = qobject_cast<QToolButton*>(button))
                                                               t->showMenu();
                                                           else if (auto* p =
                                                                        qobject_cast<QPushButton*>(button))
                                                               p->showMenu();
                                                       },
                                                       Qt::QueuedConnection);
                                               }}};
        }
        if (button->isCheckable())
            return AccessibleControl::Actions{{QAccessibleActionInterface::toggleAction(), click},
                                              {QAccessibleActionInterface::pressAction(), click}};
        return AccessibleControl::Actions{{QAccessibleActionInterface::pressAction(), click}};
    };
    return control;
}

void describeTab(QAbstractButton* tab, std::function<bool()> chosen) {
    AccessibleControl control = buttonControl(tab);
    control.role = QAccessible::PageTab;
    control.selected = std::move(chosen);
    describeAccessible(tab, std::move(control));
}

void describeChoice(QAbstractButton* button, std::function<bool()> chosen) {
    AccessibleControl control = buttonControl(button);
    control.checked = std::move(chosen);
    describeAccessible(button, std::move(control));
}

void describeTabList(QWidget* row, const QString& name) {
    AccessibleControl control;
    control.role = QAccessible::PageTabList;
    control.name = [name] { return name; };
    describeAccessible(row, std::move(control));
}

void describeValueButton(QAbstractButton* button, const QString& name) {
    AccessibleControl control = buttonControl(button);
    control.name = [name] { return name; };
    control.value = [button] { return withoutMnemonics(button->text()); };
    // The bus of the desktop's screen readers carries no value of a button: its description
    // starts with it.
    control.description = [button] {
        const QString value = withoutMnemonics(button->text());
        const QString own =
            button->accessibleDescription().isEmpty() ? button->toolTip() : button->accessibleDescription();
        return own.isEmpty() ? value : value + QStringLiteral(". ") + own;
    };
    describeAccessible(button, std::move(control));
}

void describeToolWindow(QWidget* window, const QString& name) {
    AccessibleControl control;
    control.role = QAccessible::Window;
    control.name = [name] { return name; };
    describeAccessible(window, std::move(control));
}

void describeAccessibleRows(QAbstractItemView* view, AccessibleRows rows) {
    installFactory();
    trackRows(view);
    forgetRows(view);
    rowTables()[view].rows = std::make_shared<const AccessibleRows>(std::move(rows));
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
        made && !dynamic_cast<RowsAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void commitFieldText(QLineEdit* field, QObject* context, std::function<QString()> held,
                     std::function<void(const QString&)> commit) {
    QObject::connect(field, &QLineEdit::textChanged, context,
                     [held = std::move(held), commit = std::move(commit)](const QString& text) {
                         if (held && text == held()) return;
                         commit(text);
                     });
}

QString menuItemText(const QString& plain) {
    QString text = plain;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void installAccessibleControls() {
    installFactory();
}

} // namespace tq
